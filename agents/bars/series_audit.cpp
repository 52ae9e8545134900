#include "agents/bars/series_audit.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "agents/bars/bar_store.hpp"
#include "agents/bars/mt_time.hpp"
#include "agents/history/counted.hpp"
#include "agents/history/rows.hpp"
#include "core/text_unicode.hpp"

namespace vostrel::bars {
namespace {

constexpr std::string_view kSeriesSql = "SELECT symbol, tf, source, updated_at FROM bar_series ORDER BY symbol, tf";
constexpr std::string_view kIngestTotalsSql =
    "SELECT symbol, tf, COUNT(*), SUM(duplicates), SUM(out_of_order), SUM(impossible), SUM(revised), MAX(at_ms) "
    "FROM bar_ingest_log WHERE deleted = 0 GROUP BY symbol, tf";
constexpr std::string_view kBarsSql =
    "SELECT t, open, high, low, close FROM bars WHERE symbol = ?1 AND tf = ?2 ORDER BY t";

constexpr std::int64_t kUnknownTimeframeSecs = 3600;
constexpr std::size_t kLargestGaps = 12;
constexpr std::size_t kExamples = 5;

using SeriesKey = std::pair<std::string, std::string>;

struct StoreState {
    std::vector<SeriesRow> rows;
    std::map<SeriesKey, IngestTotals> totals;
    std::vector<ExperimentPeriod> experiments;
};

std::string counted(std::uint64_t n, std::string_view singular, std::string_view plural) {
    return history::counted(static_cast<std::int64_t>(n), singular, plural);
}

Result<std::uint64_t> count_column(const sql::Row& row, int column) {
    auto value = history::integer_column(row, column);
    if (!value) return std::unexpected(value.error());
    return static_cast<std::uint64_t>(std::max<std::int64_t>(*value, 0));
}

Result<void> read_series_rows(sql::Connection& db, std::vector<SeriesRow>& rows) {
    return db.query_all(kSeriesSql, [&](const sql::Row& row) -> Result<void> {
        auto updated = history::integer_column(row, 3);
        if (!updated) return std::unexpected(updated.error());
        rows.push_back(SeriesRow{row.text(0), row.text(1), row.text(2), *updated});
        return {};
    });
}

Result<void> read_ingest_totals(sql::Connection& db, std::map<SeriesKey, IngestTotals>& totals) {
    return db.query_all(kIngestTotalsSql, [&](const sql::Row& row) -> Result<void> {
        IngestTotals entry;
        std::uint64_t* counts[] = {&entry.batches, &entry.duplicates, &entry.out_of_order, &entry.impossible,
                                   &entry.revised};
        for (int i = 0; i < 5; ++i) {
            auto value = count_column(row, i + 2);
            if (!value) return std::unexpected(value.error());
            *counts[i] = *value;
        }
        if (!row.is_null(7)) {
            auto last = history::integer_column(row, 7);
            if (!last) return std::unexpected(last.error());
            entry.last_ms = *last;
        }
        totals[{row.text(0), row.text(1)}] = entry;
        return {};
    });
}

Result<StoreState> read_store_state(sql::Connection& db) {
    StoreState state;
    if (auto read = read_series_rows(db, state.rows); !read) return std::unexpected(read.error());
    if (auto read = read_ingest_totals(db, state.totals); !read) return std::unexpected(read.error());
    auto experiments = read_experiment_periods(db);
    if (!experiments) return std::unexpected(experiments.error());
    state.experiments = std::move(*experiments);
    return state;
}

Result<std::vector<TimedBar>> read_series_bars(sql::Connection& db, const SeriesRow& series) {
    std::vector<TimedBar> bars;
    auto read = db.query_all(
        kBarsSql,
        [&](const sql::Row& row) -> Result<void> {
            auto t = history::integer_column(row, 0);
            if (!t) return std::unexpected(t.error());
            bars.push_back(TimedBar{*t, row.real(1), row.real(2), row.real(3), row.real(4)});
            return {};
        },
        series.symbol, series.tf);
    if (!read) return std::unexpected(read.error());
    return bars;
}

std::string schedule_text(const MarketHours& hours) {
    if (hours.every_week) return "every week expected";
    const std::string weeks = std::to_string(hours.weeks);
    if (hours.learned) return "market hours learned from " + weeks + " weeks of its own bars";
    return "market hours estimated as an FX week (only " + weeks + " week" + (hours.weeks == 1 ? "" : "s") +
           " of bars to learn from)";
}

// The 12 gaps with the most missing bars (the later one among equals), latest first.
std::vector<Gap> largest_gaps(std::vector<Gap> gaps) {
    std::ranges::sort(gaps, [](const Gap& a, const Gap& b) {
        return a.missing != b.missing ? a.missing > b.missing : a.from_t > b.from_t;
    });
    if (gaps.size() > kLargestGaps) gaps.resize(kLargestGaps);
    std::ranges::sort(gaps, [](const Gap& a, const Gap& b) { return a.from_t > b.from_t; });
    return gaps;
}

std::uint64_t stale_threshold(std::int64_t bar_secs) {
    if (bar_secs < 61) return 15;
    if (bar_secs < 301) return 3;
    return 2;
}

void check_bars(SeriesAudit& audit, std::span<const TimedBar> bars, std::int64_t bar_secs) {
    for (const auto& bar : bars) {
        const bool off_grid = bar_secs <= kSecondsPerDay && floor_mod(bar.t, bar_secs) != 0;
        const bool impossible = impossible_prices(bar.open, bar.high, bar.low, bar.close);
        if (off_grid) ++audit.off_grid;
        if (impossible) ++audit.impossible;
        if ((off_grid || impossible) && audit.examples.size() < kExamples) {
            audit.examples.push_back(format_mt_time(bar.t));
        }
    }
}

void add_problems(SeriesAudit& audit, bool scan_at_least, bool stale) {
    auto& problems = audit.problems;
    if (audit.impossible > 0) {
        problems.push_back(counted(audit.impossible, "bar", "bars") +
                           " with impossible prices (high under low, or open/close outside the range, or zero)");
    }
    if (audit.off_grid > 0) {
        problems.push_back(counted(audit.off_grid, "bar", "bars") + " at times that don't fit " + audit.timeframe +
                           " (often a file in another time zone mixed with MetaTrader's bars)");
    }
    if (audit.missing > 0) {
        problems.push_back(counted(audit.gaps, "gap", "gaps") + " with " + counted(audit.missing, "bar", "bars") +
                           " missing while the market was open" +
                           (scan_at_least ? " (at least: a very long hole)" : ""));
    }
    const auto uncovered = static_cast<std::uint64_t>(std::ranges::count_if(
        audit.experiments, [](const ExperimentCoverage& e) { return e.coverage != Coverage::covered; }));
    if (uncovered > 0) {
        problems.push_back(std::to_string(uncovered) + " saved experiment" + (uncovered == 1 ? "" : "s") +
                           " on it no longer " + (uncovered == 1 ? "has" : "have") +
                           " its whole period in the history");
    }
    const auto& arrivals = audit.arrivals;
    if (arrivals.duplicates + arrivals.out_of_order > 0) {
        problems.push_back("Arrived with " + counted(arrivals.duplicates, "duplicate bar", "duplicate bars") +
                           " and " + counted(arrivals.out_of_order, "bar out of order", "bars out of order") +
                           " (kept once, in time order)");
    }
    if (arrivals.revised > 0) {
        problems.push_back(counted(arrivals.revised, "bar", "bars") +
                           " stored earlier came again with different prices (revised by the source)");
    }
    if (stale) {
        problems.push_back("Behind: " + std::string(audit.behind_at_least ? "at least " : "") +
                           counted(audit.behind.value_or(0), "bar", "bars") +
                           " should have closed since the last one (" + audit.last + ")");
    }
}

template <class T>
nlohmann::ordered_json optional_json(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

BehindCount count_behind(std::int64_t last_t, std::int64_t bar_secs, const MarketHours& hours,
                         std::int64_t broker_now) {
    BehindCount count;
    std::int64_t slot = 0;
    std::int64_t close = 0;
    if (bar_secs <= 0 || __builtin_add_overflow(last_t, bar_secs, &slot) ||
        __builtin_add_overflow(slot, bar_secs, &close) || broker_now < close) {
        return count;
    }
    HolidayMemo holiday;
    for (std::uint64_t walked = 0;; ++walked) {
        if (walked == kSlotLimit) {
            count.at_least = true;
            break;
        }
        if (slot_is_open(hours, slot) && !holiday(slot)) ++count.bars;
        std::int64_t next = 0;
        if (__builtin_add_overflow(slot, bar_secs, &next) || __builtin_add_overflow(next, bar_secs, &close) ||
            close > broker_now) {
            break;
        }
        slot = next;
    }
    return count;
}

SeriesAudit audit_series(const SeriesRow& row, std::span<const TimedBar> bars, const IngestTotals& arrivals,
                         std::span<const ExperimentPeriod> experiments, bool clock_known, std::int64_t broker_now) {
    SeriesAudit audit;
    audit.symbol = row.symbol;
    audit.timeframe = row.tf;
    audit.source = text::trim(row.source).empty() ? "source not recorded" : row.source;
    audit.count = bars.size();
    audit.updated_ms = row.updated_at;
    audit.arrivals = arrivals;
    if (bars.empty()) return audit;
    audit.first = format_mt_time(bars.front().t);
    audit.last = format_mt_time(bars.back().t);

    const std::int64_t bar_secs = timeframe_secs(row.tf).value_or(kUnknownTimeframeSecs);
    const MarketHours hours = learn_market_hours(bars, bar_secs);
    audit.schedule = schedule_text(hours);

    const GapScan scan = find_gaps(bars, bar_secs, hours);
    audit.gaps = scan.gaps.size();
    audit.missing = scan.missing;
    audit.holiday_missing = scan.holiday_missing;
    audit.largest_gaps = largest_gaps(scan.gaps);

    check_bars(audit, bars, bar_secs);

    if (clock_known) {
        const BehindCount behind = count_behind(bars.back().t, bar_secs, hours, broker_now);
        audit.behind = behind.bars;
        audit.behind_at_least = behind.at_least;
    }

    for (const ExperimentPeriod* experiment : experiments_for_series(experiments, row.symbol, row.tf)) {
        if (auto coverage = check_experiment_coverage(*experiment, bars, bar_secs, hours)) {
            audit.experiments.push_back(std::move(*coverage));
        }
    }

    const bool stale = audit.behind && *audit.behind >= stale_threshold(bar_secs);
    add_problems(audit, scan.at_least, stale);

    const bool uncovered = std::ranges::any_of(
        audit.experiments, [](const ExperimentCoverage& e) { return e.coverage != Coverage::covered; });
    if (uncovered || audit.impossible + audit.off_grid + audit.missing > 0) {
        audit.quality = Quality::partial;
    } else if (stale) {
        audit.quality = Quality::stale;
    }

    if (!audit.problems.empty()) {
        audit.summary = audit.problems.front();
    } else if (!clock_known) {
        audit.summary = "Complete; how current it is can't be told until MetaTrader has reported its clock";
    } else {
        audit.summary = "Complete and up to date for the market's hours";
    }
    return audit;
}

PriceHistoryAudit audit_price_series(history::HistoryStore& store, bool clock_known, std::int64_t broker_now) {
    PriceHistoryAudit audit;
    audit.clock_known = clock_known;
    auto state = [&] {
        auto db = history::lock_history_db(store);
        return read_store_state(*db);
    }();
    if (!state) {
        audit.error = state.error().message;
        return audit;
    }

    const IngestTotals no_arrivals;
    for (const auto& row : state->rows) {
        auto bars = [&] {
            auto db = history::lock_history_db(store);
            return read_series_bars(*db, row);
        }();
        if (!bars) {
            audit.error = row.symbol + " " + row.tf + ": " + bars.error().message;
            continue;
        }
        if (bars->empty()) continue;
        const auto totals = state->totals.find({row.symbol, row.tf});
        audit.series.push_back(audit_series(row, *bars, totals == state->totals.end() ? no_arrivals : totals->second,
                                            state->experiments, clock_known, broker_now));
    }
    return audit;
}

nlohmann::ordered_json series_audit_json(const SeriesAudit& audit) {
    auto gaps = nlohmann::ordered_json::array();
    for (const auto& gap : audit.largest_gaps) gaps.push_back(gap_json(gap));
    auto experiments = nlohmann::ordered_json::array();
    for (const auto& experiment : audit.experiments) experiments.push_back(experiment_coverage_json(experiment));
    const auto& arrivals = audit.arrivals;
    nlohmann::ordered_json json;
    json["symbol"] = audit.symbol;
    json["timeframe"] = audit.timeframe;
    json["source"] = audit.source;
    json["count"] = audit.count;
    json["first"] = audit.first;
    json["last"] = audit.last;
    json["updated_ms"] = audit.updated_ms;
    json["quality"] = quality_text(audit.quality);
    json["summary"] = audit.summary;
    json["schedule"] = audit.schedule;
    json["behind"] = optional_json(audit.behind);
    json["behind_at_least"] = audit.behind_at_least;
    json["gaps"] = audit.gaps;
    json["missing"] = audit.missing;
    json["holiday_missing"] = audit.holiday_missing;
    json["largest_gaps"] = std::move(gaps);
    json["off_grid"] = audit.off_grid;
    json["impossible"] = audit.impossible;
    json["examples"] = audit.examples;
    json["arrivals"] = nlohmann::ordered_json{{"batches", arrivals.batches},
                                              {"duplicates", arrivals.duplicates},
                                              {"out_of_order", arrivals.out_of_order},
                                              {"impossible", arrivals.impossible},
                                              {"revised", arrivals.revised},
                                              {"last_ms", optional_json(arrivals.last_ms)}};
    json["experiments"] = std::move(experiments);
    json["problems"] = audit.problems;
    return json;
}

nlohmann::ordered_json price_history_audit_json(const PriceHistoryAudit& audit) {
    auto series = nlohmann::ordered_json::array();
    for (const auto& entry : audit.series) series.push_back(series_audit_json(entry));
    nlohmann::ordered_json json;
    json["series"] = std::move(series);
    json["clock_known"] = audit.clock_known;
    json["error"] = optional_json(audit.error);
    return json;
}

}  // namespace vostrel::bars
