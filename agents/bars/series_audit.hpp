#pragma once
// The audit of every stored price series: holes while the market was open,
// holiday bars, off-grid and impossible bars, arrival troubles from the
// ingest log, lag behind the broker's clock and the coverage of the saved
// experiments, in numbers and in sentences for the trader. Reads the store,
// writes nothing, never fails: a failed read ends up in `error`.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/bars/experiment_coverage.hpp"
#include "agents/bars/gap_scan.hpp"
#include "agents/bars/market_hours.hpp"
#include "agents/bars/quality.hpp"
#include "agents/bars/timed_bar.hpp"
#include "agents/history/history_store.hpp"

namespace vostrel::bars {

// What the ingest log still holds about a series' imports (deletions aside).
struct IngestTotals {
    std::uint64_t batches = 0;  // imports that had something to report
    std::uint64_t duplicates = 0;
    std::uint64_t out_of_order = 0;
    std::uint64_t impossible = 0;
    std::uint64_t revised = 0;
    std::optional<std::int64_t> last_ms;  // newest of those imports, Unix milliseconds
    friend bool operator==(const IngestTotals&, const IngestTotals&) = default;
};

// One row of bar_series as the audit reads it.
struct SeriesRow {
    std::string symbol;
    std::string tf;
    std::string source;
    std::int64_t updated_at = 0;  // Unix milliseconds
};

struct SeriesAudit {
    std::string symbol;
    std::string timeframe;
    std::string source;  // "source not recorded" when blank
    std::uint64_t count = 0;
    std::string first;  // "%Y.%m.%d %H:%M" of the first bar
    std::string last;
    std::int64_t updated_ms = 0;
    Quality quality = Quality::ok;  // ok, stale or partial
    std::string summary;
    std::string schedule;  // how the expected trading hours were found
    std::optional<std::uint64_t> behind;  // bars that should have closed since the last; unknown clock: none
    bool behind_at_least = false;
    std::uint64_t gaps = 0;
    std::uint64_t missing = 0;
    std::uint64_t holiday_missing = 0;
    std::vector<Gap> largest_gaps;  // at most 12, latest first
    std::uint64_t off_grid = 0;
    std::uint64_t impossible = 0;
    std::vector<std::string> examples;  // times of at most 5 off-grid or impossible bars
    IngestTotals arrivals;
    std::vector<ExperimentCoverage> experiments;
    std::vector<std::string> problems;
};

struct PriceHistoryAudit {
    std::vector<SeriesAudit> series;  // series with bars, by symbol then timeframe
    bool clock_known = false;
    std::optional<std::string> error;  // the last read that failed
};

// Bars that should have closed between the last stored one and `broker_now`
// in open, non-holiday slots; stops after the slot limit.
struct BehindCount {
    std::uint64_t bars = 0;
    bool at_least = false;
    friend bool operator==(const BehindCount&, const BehindCount&) = default;
};
BehindCount count_behind(std::int64_t last_t, std::int64_t bar_secs, const MarketHours& hours,
                         std::int64_t broker_now);

// The audit of one series from its bars (time order, never empty). Broker
// now is only used when the clock is known.
SeriesAudit audit_series(const SeriesRow& row, std::span<const TimedBar> bars, const IngestTotals& arrivals,
                         std::span<const ExperimentPeriod> experiments, bool clock_known, std::int64_t broker_now);

// Audits every stored series. Takes the store's lock itself, once for the
// series list, the ingest totals and the experiments, then once per series
// for its bars; the caller must not hold it. Broker now is the broker's
// current time in seconds, used only when `clock_known`.
PriceHistoryAudit audit_price_series(history::HistoryStore& store, bool clock_known, std::int64_t broker_now);

nlohmann::ordered_json series_audit_json(const SeriesAudit& audit);
nlohmann::ordered_json price_history_audit_json(const PriceHistoryAudit& audit);

}  // namespace vostrel::bars
