#include "agents/bars/data_quality_sources.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "agents/history/app_kv.hpp"

namespace vostrel::bars {
namespace {

constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kSentimentKeptMs = 600'000;

SourceStatus new_row(std::string id, std::string name, std::string rhythm, std::string open, std::string open_label) {
    SourceStatus row;
    row.id = std::move(id);
    row.name = std::move(name);
    row.rhythm = std::move(rhythm);
    row.open = std::move(open);
    row.open_label = std::move(open_label);
    return row;
}

SourceStatus finish(SourceStatus row, Quality quality, std::string summary) {
    row.quality = quality;
    row.summary = std::move(summary);
    return row;
}

SourceStatus switched_off(SourceStatus row, std::string summary) {
    row.off = true;
    return finish(std::move(row), Quality::unavailable, std::move(summary));
}

// A source that could not be read: only its name is kept, and the button
// leads to the Health page.
SourceStatus unreadable(const SourceStatus& row, std::string_view error) {
    SourceStatus out = new_row(row.id, row.name, "", "health", "Open Health");
    return finish(std::move(out), Quality::unavailable, fmt::format("Couldn't be read: {}", error));
}

// The records behind this source (its fetch log and tables) have no reader in
// this build, so nothing here may claim the source is fine.
constexpr std::string_view kNoReader = "this version has no reader for this source's records";

// The time the set-up checklist last saw MetaTrader working, if recorded.
Result<std::optional<std::int64_t>> metatrader_ready_ms(history::HistoryStore& store) {
    auto db = history::lock_history_db(store);
    auto value = history::app_kv_get_conn(*db, "readiness_ok.metatrader");
    if (!value) return std::unexpected(value.error());
    if (!*value) return std::optional<std::int64_t>();
    const auto json = nlohmann::json::parse(**value, nullptr, false);
    if (!json.is_object() || !json.contains("at_ms") || !json["at_ms"].is_number_integer()) {
        return std::optional<std::int64_t>();
    }
    return std::optional<std::int64_t>(json["at_ms"].get<std::int64_t>());
}

SourceStatus metatrader_row(history::HistoryStore& store, const DataQualityFacts& facts) {
    SourceStatus row = new_row("metatrader", "MetaTrader prices and account", "read every few seconds while connected",
                               "settings:connection", "Open Connect MetaTrader");
    auto ready = metatrader_ready_ms(store);
    if (!ready) return unreadable(row, ready.error().message);
    row.last_ok_ms = facts.last_seen_ms_ago
                         ? std::optional<std::int64_t>(facts.now_ms - static_cast<std::int64_t>(*facts.last_seen_ms_ago))
                         : *ready;
    row.details.push_back(
        "Quotes are asked for when they're needed (an order, a chart, a check), not kept per symbol, so this is the "
        "age of MetaTrader's last answer.");
    if (facts.ea_online) return finish(std::move(row), Quality::ok, "Connected: MetaTrader answered moments ago");
    if (row.last_ok_ms) {
        const std::string age = age_text(facts.now_ms - *row.last_ok_ms);
        return finish(std::move(row), Quality::stale,
                      fmt::format("Not connected: MetaTrader last answered {} ago, so prices and balances shown are "
                                  "from then",
                                  age));
    }
    return finish(std::move(row), Quality::unavailable, "MetaTrader hasn't connected yet: no prices or account data");
}

SourceStatus sentiment_row(const DataQualityFacts& facts) {
    SourceStatus row = new_row("sentiment", "Retail sentiment (Myfxbook)",
                               "read when you open it on Markets (kept 10 minutes)", "markets", "Open Markets");
    row.items_label = "symbols in the last read";
    if (!facts.myfxbook_login_saved) {
        return switched_off(std::move(row), "Not set up: connect a Myfxbook login on Markets to read it");
    }
    const auto& cached = facts.sentiment_read_ms;
    if (cached) {
        row.last_ok_ms = *cached;
        row.items = facts.sentiment_symbols;
    }
    const bool failure_current =
        facts.sentiment_failure && (!cached || facts.sentiment_failure_ms > *cached);
    if (failure_current) {
        row.last_error = facts.sentiment_failure;
        row.last_error_ms = facts.sentiment_failure_ms;
    }
    if (cached) {
        if (failure_current) {
            return finish(std::move(row), Quality::partial,
                          fmt::format("The last read failed ({}); the earlier read is shown", *facts.sentiment_failure));
        }
        const std::int64_t age = facts.now_ms - *cached;
        if (age >= kSentimentKeptMs) {
            return finish(std::move(row), Quality::stale,
                          fmt::format("Read {} ago (it's read again when you open it)", age_text(age)));
        }
        if (facts.sentiment_symbols == 0) {
            return finish(std::move(row), Quality::verified_empty, "Read: the provider listed no symbols");
        }
        return finish(std::move(row), Quality::ok, "Read recently");
    }
    if (failure_current) {
        return finish(std::move(row), Quality::unavailable,
                      fmt::format("The last read failed ({})", *facts.sentiment_failure));
    }
    return finish(std::move(row), Quality::unavailable,
                  "Not read since the app started: it's read when you open it on Markets");
}

SourceStatus memory_row(const DataQualityFacts& facts) {
    SourceStatus row = new_row("memory", "Memory (what the agents remember)",
                               "new records are remembered every minute, a batch at a time", "history",
                               "Open History search");
    if (facts.embed_error) {
        row.last_error = facts.embed_error;
        return finish(std::move(row), Quality::unavailable,
                      fmt::format("The memory model couldn't load ({}), so nothing new is remembered and search by "
                                  "meaning is off",
                                  *facts.embed_error));
    }
    return unreadable(row, kNoReader);
}

// A source that is off when `on` is false, and otherwise not readable here.
SourceStatus off_or_unreadable(SourceStatus row, bool on, std::string off_summary) {
    if (!on) return switched_off(std::move(row), std::move(off_summary));
    return unreadable(row, kNoReader);
}

}  // namespace

std::string age_text(std::int64_t ms) {
    if (ms < kMinuteMs) return "moments";
    if (ms < kHourMs) return fmt::format("{} min", ms / kMinuteMs);
    if (ms < 2 * kDayMs) return fmt::format("{} h", ms / kHourMs);
    return fmt::format("{} days", ms / kDayMs);
}

std::vector<SourceStatus> data_source_statuses(history::HistoryStore& store, const DataQualityFacts& facts) {
    const std::int64_t news_minutes = std::max<std::int64_t>(1, facts.news_interval_min);
    std::vector<SourceStatus> rows;
    rows.push_back(metatrader_row(store, facts));
    rows.push_back(off_or_unreadable(
        new_row("news", "News feeds", fmt::format("every {} minutes while the app runs", news_minutes), "news",
                "Open News"),
        facts.news_on, "News fetching is switched off, so nothing is fetched"));
    rows.push_back(off_or_unreadable(new_row("calendar", "Economic calendar", "about every 3 hours", "news", "Open News"),
                                     facts.calendar_on,
                                     "The economic calendar is switched off, so scheduled releases aren't known"));
    rows.push_back(off_or_unreadable(
        new_row("earnings", "Earnings dates (Finnhub)", "checked twice a day (about 07:30 and 17:30 New York time)",
                "settings:research", "Open Settings \u2192 Stock research"),
        facts.finnhub_key_saved, "Not set up: no Finnhub key saved, so earnings dates aren't fetched"));
    rows.push_back(off_or_unreadable(
        new_row("flows", "Positioning (COT) and bond yields",
                "every 6 hours while the app runs (COT is weekly, yields daily)", "settings:behavior",
                "Open Settings \u2192 Behaviour"),
        facts.flows_on,
        "Market flows are switched off (Settings \u2192 Behaviour), so positioning and yields aren't fetched"));
    rows.push_back(sentiment_row(facts));
    rows.push_back(off_or_unreadable(
        new_row("tiingo", "Stock prices (Tiingo)", "fetched when you open or refresh a stock, and for monitored setups",
                "research", "Open Stock research"),
        facts.tiingo_key_saved, "Not set up: no Tiingo key saved (Settings \u2192 Stock research)"));
    rows.push_back(off_or_unreadable(
        new_row("edgar", "Company filings (SEC EDGAR)", "fetched when you open a stock's financials", "research",
                "Open Stock research"),
        facts.tiingo_key_saved, "Not set up: SEC filings are read through Stock research, which needs a Tiingo key"));
    rows.push_back(memory_row(facts));
    return rows;
}

nlohmann::ordered_json source_status_json(const SourceStatus& status) {
    using Json = nlohmann::ordered_json;
    const auto or_null = [](const auto& value) { return value ? Json(*value) : Json(nullptr); };
    return Json{{"id", status.id},
                {"name", status.name},
                {"quality", quality_text(status.quality)},
                {"summary", status.summary},
                {"last_ok_ms", or_null(status.last_ok_ms)},
                {"last_error", or_null(status.last_error)},
                {"last_error_ms", or_null(status.last_error_ms)},
                {"items", or_null(status.items)},
                {"items_label", status.items_label},
                {"coverage", or_null(status.coverage)},
                {"rhythm", status.rhythm},
                {"open", status.open},
                {"open_label", status.open_label},
                {"details", status.details},
                {"off", status.off}};
}

}  // namespace vostrel::bars
