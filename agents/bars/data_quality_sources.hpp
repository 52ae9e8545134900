#pragma once
// The facts the data quality report starts from, and the row it shows for
// each outside data source. The rows built here judge what the facts and
// the readiness marker tell; a source whose own records this build cannot
// read yet is shown as not readable, never as fine.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/bars/quality.hpp"
#include "agents/history/history_store.hpp"

namespace vostrel::bars {

// Gathered by the command before the report is built: values, not references.
struct DataQualityFacts {
    std::optional<std::uint64_t> last_seen_ms_ago;  // none when the EA has not answered since the start
    bool ea_online = false;
    std::optional<std::int64_t> sentiment_read_ms;  // none when nothing is cached
    std::uint64_t sentiment_symbols = 0;
    std::optional<std::string> sentiment_failure;   // the last failure's message
    std::int64_t sentiment_failure_ms = 0;
    std::optional<std::string> embed_error;
    std::int64_t now_ms = 0;
    std::int64_t news_interval_min = 0;
    bool news_on = false;
    bool calendar_on = false;
    bool flows_on = false;
    bool finnhub_key_saved = false;
    bool myfxbook_login_saved = false;
    bool tiingo_key_saved = false;
    bool embed_ready = false;
    bool embed_loading = false;
};

struct SourceStatus {
    std::string id;
    std::string name;
    Quality quality = Quality::unavailable;
    std::string summary;
    std::optional<std::int64_t> last_ok_ms;
    std::optional<std::string> last_error;
    std::optional<std::int64_t> last_error_ms;
    std::optional<std::uint64_t> items;
    std::string items_label;
    std::optional<std::string> coverage;
    std::string rhythm;
    std::string open;        // a page key or "settings:<section>"
    std::string open_label;
    std::vector<std::string> details;
    bool off = false;        // switched off or not set up: the trader's choice
    friend bool operator==(const SourceStatus&, const SourceStatus&) = default;
};

// Builds the nine rows; takes the store's lock itself for its reads.
using SourceStatusesBuilder =
    std::function<std::vector<SourceStatus>(history::HistoryStore& store, const DataQualityFacts& facts)>;

// Always nine rows, in the order metatrader, news, calendar, earnings,
// flows, sentiment, tiingo, edgar, memory. Never fails.
std::vector<SourceStatus> data_source_statuses(history::HistoryStore& store, const DataQualityFacts& facts);

// "moments", "{m} min", "{h} h" or "{d} days".
std::string age_text(std::int64_t ms);

// Keys "id" to "off" in the page's order; absent values as null.
nlohmann::ordered_json source_status_json(const SourceStatus& status);

}  // namespace vostrel::bars
