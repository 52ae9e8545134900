#pragma once
// Price bars per broker symbol and timeframe in "history.db": the bars, one
// description row per series, and a bounded log of what each import or
// deletion changed. Every write of bars goes through import_bars, which sorts
// the arriving rows into duplicates, out-of-order, impossible and revised
// bars and writes the whole batch in one transaction.
//
// Operations taking a HistoryStore lock it themselves (the caller must not
// hold it); those taking a Connection run on one the caller already holds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/history/history_store.hpp"
#include "core/clock.hpp"
#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::bars {

// Where a series last came from, as the trader reads it.
inline constexpr std::string_view kSourceMetaTrader = "MetaTrader";
inline constexpr std::string_view kSourceCsvImport = "CSV import";

// One price bar. Read from the store, the time is "%Y.%m.%d %H:%M" and lists
// run oldest first; handed to import_bars, any time parse_mt_datetime reads.
struct Bar {
    std::string time;
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double volume = 0.0;
    friend bool operator==(const Bar&, const Bar&) = default;
};

// Prices no market gives: one not finite or not above 0, or a high and low
// that do not enclose each other, the open and the close (beyond a
// billionth of the high). Imports count such bars and the audit lists them.
bool impossible_prices(double open, double high, double low, double close);

// The counts one ingest log row records.
struct IngestCounts {
    std::optional<std::int64_t> from_t;  // first time of the revised or deleted range
    std::optional<std::int64_t> to_t;    // last time of that range
    std::uint64_t received = 0;          // rows handed over, readable or not
    std::uint64_t duplicates = 0;
    std::uint64_t out_of_order = 0;
    std::uint64_t impossible = 0;
    std::uint64_t revised = 0;
    std::uint64_t deleted = 0;
    friend bool operator==(const IngestCounts&, const IngestCounts&) = default;
};

// What one import did.
struct ImportedBars {
    std::uint64_t written = 0;  // rows stored
    IngestCounts counts;        // the batch's classification, as logged
    // Rows left out because a value is not a number or infinite (the store
    // cannot keep them), and the sentence saying so; absent when none were.
    std::uint64_t unstorable = 0;
    std::optional<std::string> note;
};

// Writes a batch in one transaction: classifies it, stores every parsed row
// (later rows with the same time replace earlier ones, arriving bars replace
// stored ones), creates or refreshes the series row (digits only ever rise)
// and logs the counts when anything is to report. Rows whose time does not
// parse are dropped. Any database failure rolls the whole batch back.
Result<ImportedBars> import_bars(history::HistoryStore& store, std::string_view symbol,
                                 std::string_view timeframe, std::int32_t digits, std::string_view source,
                                 const std::vector<Bar>& rows,
                                 const time::WallClock& clock = time::SystemWallClock{});

// Adds one ingest log row (nothing when nothing is to report) and keeps the
// newest 5000. Runs on a connection the caller holds, inside its transaction.
Result<void> bar_ingest_log_add(sql::Connection& db, std::string_view symbol, std::string_view timeframe,
                                std::string_view source, const IngestCounts& counts, std::int64_t at_ms);

// How many bars a series holds and the open times of its oldest and newest
// (absent without bars). Runs on a connection the caller holds.
struct StoredSpan {
    std::uint64_t count = 0;
    std::optional<std::int64_t> first_t;
    std::optional<std::int64_t> last_t;
};
Result<StoredSpan> stored_span(sql::Connection& db, std::string_view symbol, std::string_view timeframe);

// Stored bars of a series; 0 on any failure.
std::uint64_t count_bars(history::HistoryStore& store, std::string_view symbol, std::string_view timeframe);

// The open time of the newest stored bar; nothing for an empty series or a failed read.
std::optional<std::int64_t> newest_bar_time(history::HistoryStore& store, std::string_view symbol,
                                            std::string_view timeframe);

// Bars with from <= t <= to, oldest first; an absent bound is open.
Result<std::vector<Bar>> load_bars_range(history::HistoryStore& store, std::string_view symbol,
                                         std::string_view timeframe, std::optional<std::int64_t> from,
                                         std::optional<std::int64_t> to);

// The series' price digits; 5 when it has no row or the read fails.
std::uint32_t bar_series_digits(history::HistoryStore& store, std::string_view symbol,
                                std::string_view timeframe);

// The recorded source, or "source not recorded" when there is no row or it is blank.
Result<std::string> series_source(sql::Connection& db, std::string_view symbol, std::string_view timeframe);

// Drops trailing bars that had not closed by `limit` (a broker-clock time).
// No limit, or a timeframe the system does not know, leaves the list as it is.
std::vector<Bar> trim_tail_after(std::vector<Bar> bars, std::string_view timeframe,
                                 std::optional<std::int64_t> limit);

// One stored series with what its bars hold.
struct BarSeriesSummary {
    std::string symbol;
    std::string timeframe;
    std::uint32_t digits = 5;
    std::string source;
    std::int64_t updated_at = 0;  // Unix milliseconds of the last import
    std::uint64_t count = 0;
    std::string first;  // "%Y.%m.%d %H:%M" of the oldest bar, "" without bars
    std::string last;   // same for the newest
    bool has_volume = false;
    friend bool operator==(const BarSeriesSummary&, const BarSeriesSummary&) = default;
};

// Every series row, ordered by symbol and then timeframe.
Result<std::vector<BarSeriesSummary>> bar_series_summary(history::HistoryStore& store);

// Removes a series (its bars and its series row) exactly as named, logging
// the removed bars first, all in one transaction. Answers the bars removed.
Result<std::uint64_t> delete_bar_series(history::HistoryStore& store, std::string_view symbol,
                                        std::string_view timeframe, std::int64_t at_ms);

}  // namespace vostrel::bars
