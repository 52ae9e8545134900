#include "agents/bars/bar_store.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "agents/bars/mt_time.hpp"
#include "core/log.hpp"
#include "core/sqlite_transaction.hpp"
#include "core/text_unicode.hpp"

namespace vostrel::bars {
namespace {

constexpr std::string_view kLogTarget = "vostrel_agents::bars";
constexpr std::int64_t kIngestLogKept = 5000;

using BarValues = std::array<double, 5>;  // open, high, low, close, volume

BarValues values_of(const Bar& bar) { return {bar.open, bar.high, bar.low, bar.close, bar.volume}; }

// SQLite turns a NaN into NULL (which the columns refuse) and an infinity
// into a value no reader expects, so such a row is left out on its own
// rather than failing or poisoning the batch.
bool is_storable(const Bar& bar) {
    const auto values = values_of(bar);
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Exact comparison; a NaN on either side differs.
bool same_values(const BarValues& a, const BarValues& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i])) return false;
    }
    return true;
}

struct ParsedRow {
    std::int64_t t;
    const Bar* bar;
    bool storable;
};

std::string unstorable_note(std::uint64_t count) {
    if (count == 1) return "1 bar was left out because one of its values is not a finite number.";
    return std::to_string(count) + " bars were left out because their values are not all finite numbers.";
}

Result<std::unordered_map<std::int64_t, BarValues>> stored_between(sql::Connection& db, std::string_view symbol,
                                                                   std::string_view timeframe, std::int64_t from,
                                                                   std::int64_t to, std::size_t expected) {
    std::unordered_map<std::int64_t, BarValues> stored;
    stored.reserve(expected);
    auto read = db.query_all(
        "SELECT t, open, high, low, close, volume FROM bars WHERE symbol = ?1 AND tf = ?2 AND t >= ?3 AND t <= ?4",
        [&](const sql::Row& row) {
            stored[row.int64(0)] = BarValues{row.real(1), row.real(2), row.real(3), row.real(4), row.real(5)};
        },
        symbol, timeframe, from, to);
    if (!read) return std::unexpected(read.error());
    return stored;
}

Result<std::uint64_t> write_rows(sql::Connection& db, std::string_view symbol, std::string_view timeframe,
                                 const std::vector<ParsedRow>& parsed) {
    auto insert = db.prepare(
        "INSERT OR REPLACE INTO bars (symbol, tf, t, open, high, low, close, volume) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    if (!insert) return std::unexpected(insert.error());
    std::uint64_t written = 0;
    for (const auto& row : parsed) {
        if (!row.storable) continue;
        const Bar& bar = *row.bar;
        if (auto bound = insert->bind_all(symbol, timeframe, row.t, bar.open, bar.high, bar.low, bar.close, bar.volume);
            !bound) {
            return std::unexpected(bound.error());
        }
        auto step = insert->step();
        if (!step) return std::unexpected(step.error());
        written += static_cast<std::uint64_t>(db.changes());
    }
    return written;
}

}  // namespace

bool impossible_prices(double open, double high, double low, double close) {
    for (double price : {open, high, low, close}) {
        if (!std::isfinite(price) || !(price > 0.0)) return true;
    }
    const double tolerance = high * 1e-9;
    return low > close + tolerance || close > high + tolerance || low > open + tolerance ||
           low > high + tolerance || open > high + tolerance;
}

Result<ImportedBars> import_bars(history::HistoryStore& store, std::string_view symbol, std::string_view timeframe,
                                 std::int32_t digits, std::string_view source, const std::vector<Bar>& rows,
                                 const time::WallClock& clock) {
    auto guard = history::lock_history_db(store);
    sql::Connection& db = *guard;
    auto tx = sql::Transaction::begin(db);
    if (!tx) return std::unexpected(tx.error());

    ImportedBars outcome;
    IngestCounts& counts = outcome.counts;
    counts.received = rows.size();

    std::vector<ParsedRow> parsed;
    parsed.reserve(rows.size());
    std::unordered_set<std::int64_t> seen;
    seen.reserve(rows.size());
    std::optional<std::int64_t> largest;
    std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
    for (const Bar& bar : rows) {
        const auto t = parse_mt_datetime(bar.time);
        if (!t) continue;
        if (!seen.insert(*t).second) {
            ++counts.duplicates;
        } else if (largest && *t < *largest) {
            ++counts.out_of_order;
        }
        largest = largest ? std::max(*largest, *t) : *t;
        smallest = std::min(smallest, *t);
        if (impossible_prices(bar.open, bar.high, bar.low, bar.close)) ++counts.impossible;
        const bool storable = is_storable(bar);
        if (!storable) ++outcome.unstorable;
        parsed.push_back({*t, &bar, storable});
    }

    if (!parsed.empty()) {
        auto stored = stored_between(db, symbol, timeframe, smallest, *largest, parsed.size());
        if (!stored) return std::unexpected(stored.error());
        std::unordered_set<std::int64_t> revised_times;
        for (const auto& row : parsed) {
            if (!row.storable) continue;  // never written, so the stored bar stays as it was
            const auto found = stored->find(row.t);
            if (found == stored->end() || same_values(found->second, values_of(*row.bar))) continue;
            if (!revised_times.insert(row.t).second) continue;
            ++counts.revised;
            counts.from_t = counts.from_t ? std::min(*counts.from_t, row.t) : row.t;
            counts.to_t = counts.to_t ? std::max(*counts.to_t, row.t) : row.t;
        }
    }

    auto written = write_rows(db, symbol, timeframe, parsed);
    if (!written) return std::unexpected(written.error());
    outcome.written = *written;

    if (auto upsert = db.execute(
            "INSERT INTO bar_series (symbol, tf, digits, source, updated_at) VALUES (?1, ?2, ?3, ?4, ?5) "
            "ON CONFLICT(symbol, tf) DO UPDATE SET digits = max(digits, excluded.digits), "
            "source = excluded.source, updated_at = excluded.updated_at",
            symbol, timeframe, digits, source, clock.now_ms());
        !upsert) {
        return std::unexpected(upsert.error());
    }
    if (auto logged = bar_ingest_log_add(db, symbol, timeframe, source, counts, clock.now_ms()); !logged) {
        return std::unexpected(logged.error());
    }
    if (auto committed = tx->commit(); !committed) return std::unexpected(committed.error());

    if (outcome.unstorable > 0) {
        outcome.note = unstorable_note(outcome.unstorable);
        log::warn(kLogTarget, "{} {}: {}", symbol, timeframe, *outcome.note);
    }
    return outcome;
}

Result<void> bar_ingest_log_add(sql::Connection& db, std::string_view symbol, std::string_view timeframe,
                                std::string_view source, const IngestCounts& counts, std::int64_t at_ms) {
    if (counts.duplicates + counts.out_of_order + counts.impossible + counts.revised + counts.deleted == 0) return {};
    if (auto inserted = db.execute(
            "INSERT INTO bar_ingest_log (at_ms, symbol, tf, source, received, duplicates, out_of_order, "
            "impossible, revised, deleted, from_t, to_t) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
            at_ms, symbol, timeframe, source, counts.received, counts.duplicates, counts.out_of_order,
            counts.impossible, counts.revised, counts.deleted, counts.from_t, counts.to_t);
        !inserted) {
        return inserted;
    }
    return db.execute("DELETE FROM bar_ingest_log WHERE id <= (SELECT MAX(id) FROM bar_ingest_log) - ?1",
                      kIngestLogKept);
}

Result<StoredSpan> stored_span(sql::Connection& db, std::string_view symbol, std::string_view timeframe) {
    auto span = db.query_one(
        "SELECT COUNT(*), MIN(t), MAX(t) FROM bars WHERE symbol = ?1 AND tf = ?2",
        [](const sql::Row& row) {
            return StoredSpan{static_cast<std::uint64_t>(std::max<std::int64_t>(row.int64(0), 0)),
                              row.optional_int64(1), row.optional_int64(2)};
        },
        symbol, timeframe);
    if (!span) return std::unexpected(span.error());
    return span->value_or(StoredSpan{});
}

std::uint64_t count_bars(history::HistoryStore& store, std::string_view symbol, std::string_view timeframe) {
    auto guard = history::lock_history_db(store);
    const auto span = stored_span(*guard, symbol, timeframe);
    return span ? span->count : 0;
}

std::optional<std::int64_t> newest_bar_time(history::HistoryStore& store, std::string_view symbol,
                                            std::string_view timeframe) {
    auto guard = history::lock_history_db(store);
    const auto span = stored_span(*guard, symbol, timeframe);
    return span ? span->last_t : std::nullopt;
}

Result<std::vector<Bar>> load_bars_range(history::HistoryStore& store, std::string_view symbol,
                                         std::string_view timeframe, std::optional<std::int64_t> from,
                                         std::optional<std::int64_t> to) {
    auto guard = history::lock_history_db(store);
    std::vector<Bar> bars;
    auto read = guard->query_all(
        "SELECT t, open, high, low, close, volume FROM bars WHERE symbol = ?1 AND tf = ?2 AND t >= ?3 AND t <= ?4 "
        "ORDER BY t",
        [&](const sql::Row& row) {
            bars.push_back(Bar{format_mt_time(row.int64(0)), row.real(1), row.real(2), row.real(3), row.real(4),
                               row.real(5)});
        },
        symbol, timeframe, from.value_or(std::numeric_limits<std::int64_t>::min()),
        to.value_or(std::numeric_limits<std::int64_t>::max()));
    if (!read) return std::unexpected(read.error());
    return bars;
}

std::uint32_t bar_series_digits(history::HistoryStore& store, std::string_view symbol, std::string_view timeframe) {
    constexpr std::uint32_t kDefault = 5;
    auto guard = history::lock_history_db(store);
    auto digits = guard->query_one(
        "SELECT digits FROM bar_series WHERE symbol = ?1 AND tf = ?2",
        [](const sql::Row& row) { return row.int64(0); }, symbol, timeframe);
    if (!digits || !*digits) return kDefault;
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(**digits, 0, std::numeric_limits<std::uint32_t>::max()));
}

Result<std::string> series_source(sql::Connection& db, std::string_view symbol, std::string_view timeframe) {
    auto source = db.query_one(
        "SELECT source FROM bar_series WHERE symbol = ?1 AND tf = ?2",
        [](const sql::Row& row) { return row.text(0); }, symbol, timeframe);
    if (!source) return std::unexpected(source.error());
    if (!*source || text::trim(**source).empty()) return std::string("source not recorded");
    return std::move(**source);
}

std::vector<Bar> trim_tail_after(std::vector<Bar> bars, std::string_view timeframe,
                                 std::optional<std::int64_t> limit) {
    const auto length = timeframe_secs(timeframe);
    if (!limit || !length) return bars;
    while (!bars.empty()) {
        const auto t = parse_mt_datetime(bars.back().time);
        if (!t || *t + *length <= *limit) break;
        bars.pop_back();
    }
    return bars;
}

Result<std::vector<BarSeriesSummary>> bar_series_summary(history::HistoryStore& store) {
    auto guard = history::lock_history_db(store);
    std::vector<BarSeriesSummary> list;
    auto read = guard->query_all(
        "SELECT s.symbol, s.tf, s.digits, s.source, s.updated_at, count(b.t), min(b.t), max(b.t), "
        "max(CASE WHEN b.volume > 0 THEN 1 ELSE 0 END) "
        "FROM bar_series s LEFT JOIN bars b ON b.symbol = s.symbol AND b.tf = s.tf "
        "GROUP BY s.symbol, s.tf ORDER BY s.symbol, s.tf",
        [&](const sql::Row& row) {
            BarSeriesSummary summary;
            summary.symbol = row.text(0);
            summary.timeframe = row.text(1);
            summary.digits = static_cast<std::uint32_t>(
                std::clamp<std::int64_t>(row.int64(2), 0, std::numeric_limits<std::uint32_t>::max()));
            summary.source = row.text(3);
            summary.updated_at = row.int64(4);
            summary.count = static_cast<std::uint64_t>(std::max<std::int64_t>(row.int64(5), 0));
            if (const auto first = row.optional_int64(6)) summary.first = format_mt_time(*first);
            if (const auto last = row.optional_int64(7)) summary.last = format_mt_time(*last);
            summary.has_volume = row.int64(8) == 1;
            list.push_back(std::move(summary));
        });
    if (!read) return std::unexpected(read.error());
    return list;
}

Result<std::uint64_t> delete_bar_series(history::HistoryStore& store, std::string_view symbol,
                                        std::string_view timeframe, std::int64_t at_ms) {
    auto guard = history::lock_history_db(store);
    sql::Connection& db = *guard;
    // The log row and the deletes go together: a log without the deletion,
    // or a deletion without its log row, would misreport the series.
    auto tx = sql::Transaction::begin(db);
    if (!tx) return std::unexpected(tx.error());

    auto span = stored_span(db, symbol, timeframe);
    if (!span) return std::unexpected(span.error());
    IngestCounts counts;
    counts.deleted = span->count;
    counts.from_t = span->first_t;
    counts.to_t = span->last_t;

    if (auto logged = bar_ingest_log_add(db, symbol, timeframe, "", counts, at_ms); !logged) {
        return std::unexpected(logged.error());
    }
    if (auto gone = db.execute("DELETE FROM bars WHERE symbol = ?1 AND tf = ?2", symbol, timeframe); !gone) {
        return std::unexpected(gone.error());
    }
    if (auto gone = db.execute("DELETE FROM bar_series WHERE symbol = ?1 AND tf = ?2", symbol, timeframe); !gone) {
        return std::unexpected(gone.error());
    }
    if (auto committed = tx->commit(); !committed) return std::unexpected(committed.error());
    return counts.deleted;
}

}  // namespace vostrel::bars
