#include "agents/bars/bar_store.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "agents/bars/tests/bar_test_store.hpp"
#include "core/clock.hpp"

namespace vostrel::bars {
namespace {

using testing::bar;
using testing::memory_history_store;
using testing::scalar;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class BarStore : public ::testing::Test {
protected:
    history::SharedHistoryStore store = memory_history_store();
    time::ManualWallClock clock{1'700'000'000'000};

    ImportedBars import(const std::vector<Bar>& rows, std::int32_t digits = 5,
                        std::string_view source = kSourceMetaTrader) {
        auto imported = import_bars(*store, "EURUSD", "H1", digits, source, rows, clock);
        EXPECT_TRUE(imported) << imported.error().message;
        return imported.value_or(ImportedBars{});
    }
    std::int64_t log_rows() { return scalar(*store, "SELECT count(*) FROM bar_ingest_log"); }
    std::vector<Bar> stored() { return load_bars_range(*store, "EURUSD", "H1", std::nullopt, std::nullopt).value(); }
};

struct ClassifyRow {
    std::string name;
    std::vector<Bar> rows;
    std::uint64_t written, duplicates, out_of_order, impossible;
};

TEST_F(BarStore, ClassifiesEachBatchAndStoresEveryParsedRow) {
    const Bar ok = bar("", 1.1, 1.2, 1.0, 1.15);
    auto at = [&](std::string time) { Bar b = ok; b.time = std::move(time); return b; };
    const std::vector<ClassifyRow> cases = {
        {"clean ascending", {at("2024.01.05 10:00"), at("2024.01.05 11:00")}, 2, 0, 0, 0},
        {"descending", {at("2024.01.05 12:00"), at("2024.01.05 11:00"), at("2024.01.05 10:00")}, 3, 0, 2, 0},
        {"repeated time is a duplicate only",
         {at("2024.01.05 10:00"), at("2024.01.05 11:00"), at("2024.01.05 10:00")}, 3, 1, 0, 0},
        {"unreadable time is dropped", {at("yesterday"), at("2024.01.05 10:00")}, 1, 0, 0, 0},
        {"low above close within tolerance", {bar("2024.01.05 10:00", 1.18, 1.2, 1.15 + 1e-10, 1.15)}, 1, 0, 0, 0},
        {"low above close beyond tolerance", {bar("2024.01.05 10:00", 1.18, 1.2, 1.16, 1.15)}, 1, 0, 0, 1},
        {"zero or negative price is stored anyway",
         {bar("2024.01.05 10:00", 0, 1.2, 1.0, 1.1), bar("2024.01.05 11:00", 1.1, 1.2, -1.0, 1.1)}, 2, 0, 0, 2},
        {"open above high", {bar("2024.01.05 10:00", 1.3, 1.2, 1.0, 1.1)}, 1, 0, 0, 1},
    };
    for (const auto& c : cases) {
        // Each case in a series of its own.
        auto imported = import_bars(*store, c.name, "H1", 5, kSourceMetaTrader, c.rows, clock);
        ASSERT_TRUE(imported) << c.name;
        EXPECT_EQ(imported->written, c.written) << c.name;
        EXPECT_EQ(imported->counts.received, c.rows.size()) << c.name;
        EXPECT_EQ(imported->counts.duplicates, c.duplicates) << c.name;
        EXPECT_EQ(imported->counts.out_of_order, c.out_of_order) << c.name;
        EXPECT_EQ(imported->counts.impossible, c.impossible) << c.name;
        const bool reported = c.duplicates + c.out_of_order + c.impossible > 0;
        EXPECT_EQ(scalar(*store, "SELECT count(*) FROM bar_ingest_log WHERE symbol = '" + c.name + "'"),
                  reported ? 1 : 0)
            << c.name;
    }
}

TEST_F(BarStore, LaterRowOfTheSameTimeWinsAndBatchIsLoggedWithItsCounts) {
    import({bar("2024.01.05 10:00", 1.1, 1.2, 1.0, 1.15, 5), bar("2024.01.05 10:00", 1.1, 1.3, 1.0, 1.25, 7)});
    EXPECT_EQ(stored(), (std::vector<Bar>{bar("2024.01.05 10:00", 1.1, 1.3, 1.0, 1.25, 7)}));
    auto guard = history::lock_history_db(*store);
    auto row = guard->query_one(
        "SELECT at_ms, source, received, duplicates, revised, deleted, from_t IS NULL FROM bar_ingest_log",
        [](const sql::Row& r) {
            return std::tuple(r.int64(0), r.text(1), r.int64(2), r.int64(3), r.int64(4), r.int64(5), r.int64(6));
        });
    ASSERT_TRUE(row && *row);
    EXPECT_EQ(**row, std::tuple(std::int64_t{1'700'000'000'000}, std::string("MetaTrader"), std::int64_t{2},
                                std::int64_t{1}, std::int64_t{0}, std::int64_t{0}, std::int64_t{1}));
}

TEST_F(BarStore, NonFiniteValuesAreLeftOutWithASentenceAndTheRestOfTheBatchIsKept) {
    auto imported = import({bar("2024.01.05 10:00", 1.1, 1.2, 1.0, 1.15), bar("2024.01.05 11:00", kNaN, 1.2, 1.0, 1.1),
                            bar("2024.01.05 12:00", 1.1, kInf, 1.0, 1.1), bar("2024.01.05 13:00", 1.1, 1.2, 1.0, 1.1, kNaN)});
    EXPECT_EQ(imported.written, 1u);
    EXPECT_EQ(imported.unstorable, 3u);
    EXPECT_EQ(imported.counts.impossible, 2u);  // a NaN volume plays no part in the price test
    EXPECT_EQ(imported.note, "3 bars were left out because their values are not all finite numbers.");
    EXPECT_EQ(stored().size(), 1u);

    // A bad value never replaces, nor counts as revising, the stored bar.
    auto again = import({bar("2024.01.05 10:00", kNaN, 1.2, 1.0, 1.15)});
    EXPECT_EQ(again.counts.revised, 0u);
    EXPECT_EQ(again.note, "1 bar was left out because one of its values is not a finite number.");
    EXPECT_EQ(stored().front().open, 1.1);
}

TEST_F(BarStore, RevisionsCountChangedStoredBarsOnceAndSpanOnlyThem) {
    import({bar("2024.01.05 10:00", 1.1, 1.2, 1.0, 1.15, 5), bar("2024.01.05 11:00", 1.1, 1.2, 1.0, 1.15, 5),
            bar("2024.01.05 12:00", 1.1, 1.2, 1.0, 1.15, 5)});
    clock.set_ms(1'700'000'100'000);
    auto identical = import({bar("2024.01.05 10:00", 1.1, 1.2, 1.0, 1.15, 5)});
    EXPECT_EQ(identical.counts.revised, 0u);
    EXPECT_EQ(log_rows(), 0);
    EXPECT_EQ(scalar(*store, "SELECT updated_at FROM bar_series"), 1'700'000'100'000);

    auto revised = import({bar("2024.01.05 10:00", 1.1, 1.2, 1.0, 1.15, 5),   // same
                           bar("2024.01.05 11:00", 1.1, 1.2, 1.0, 1.15, 6),   // volume alone
                           bar("2024.01.05 11:00", 1.1, 1.2, 1.0, 1.15, 9),   // same time again
                           bar("2024.01.05 13:00", 1.1, 1.2, 1.0, 1.15, 5)});  // new
    EXPECT_EQ(revised.counts.revised, 1u);
    EXPECT_EQ(revised.counts.from_t, 1704452400);
    EXPECT_EQ(revised.counts.to_t, 1704452400);
    EXPECT_EQ(scalar(*store, "SELECT from_t FROM bar_ingest_log"), 1704452400);
}

TEST_F(BarStore, EmptyBatchStillRefreshesTheSeriesRowAndDigitsOnlyRise) {
    EXPECT_EQ(bar_series_digits(*store, "EURUSD", "H1"), 5u);
    auto imported = import({bar("not a time", 1, 1, 1, 1)}, 3, kSourceCsvImport);
    EXPECT_EQ(imported.written, 0u);
    EXPECT_EQ(log_rows(), 0);
    EXPECT_EQ(bar_series_digits(*store, "EURUSD", "H1"), 3u);
    import({}, 5, kSourceMetaTrader);
    import({}, 2, kSourceMetaTrader);
    EXPECT_EQ(bar_series_digits(*store, "EURUSD", "H1"), 5u);
    auto guard = history::lock_history_db(*store);
    EXPECT_EQ(series_source(*guard, "EURUSD", "H1"), std::string("MetaTrader"));
    EXPECT_EQ(series_source(*guard, "GBPUSD", "H1"), std::string("source not recorded"));
    ASSERT_TRUE(guard->execute("UPDATE bar_series SET source = ' \t'"));
    EXPECT_EQ(series_source(*guard, "EURUSD", "H1"), std::string("source not recorded"));
}

TEST_F(BarStore, AFailedWriteRollsTheWholeBatchBack) {
    {
        auto guard = history::lock_history_db(*store);
        ASSERT_TRUE(guard->exec("CREATE TEMP TRIGGER refuse_log BEFORE INSERT ON bar_ingest_log "
                                "BEGIN SELECT RAISE(ABORT, 'log is closed'); END;"));
    }
    auto imported = import_bars(*store, "EURUSD", "H1", 5, kSourceMetaTrader,
                                {bar("2024.01.05 11:00", 1, 1, 1, 1), bar("2024.01.05 10:00", 1, 1, 1, 1)}, clock);
    ASSERT_FALSE(imported);
    EXPECT_EQ(imported.error().message, "log is closed");
    EXPECT_EQ(count_bars(*store, "EURUSD", "H1"), 0u);
    EXPECT_EQ(scalar(*store, "SELECT count(*) FROM bar_series"), 0);
}

TEST_F(BarStore, IngestLogKeepsTheNewest5000Rows) {
    auto guard = history::lock_history_db(*store);
    IngestCounts counts;
    counts.duplicates = 1;
    for (int i = 0; i < 5001; ++i) ASSERT_TRUE(bar_ingest_log_add(*guard, "EURUSD", "H1", "", counts, i));
    auto range = guard->query_one("SELECT count(*), min(at_ms) FROM bar_ingest_log",
                                  [](const sql::Row& r) { return std::pair(r.int64(0), r.int64(1)); });
    EXPECT_EQ(**range, std::pair(std::int64_t{5000}, std::int64_t{1}));
    IngestCounts clean;
    clean.received = 9;
    ASSERT_TRUE(bar_ingest_log_add(*guard, "EURUSD", "H1", "", clean, 9999));  // nothing to report: no row
    EXPECT_EQ(**guard->query_one("SELECT max(at_ms) FROM bar_ingest_log", [](const sql::Row& r) { return r.int64(0); }),
              5000);
}

TEST_F(BarStore, ReadsRangesCountsAndSummaries) {
    import({bar("2024.01.05 12:00:30", 1.1, 1.2, 1.0, 1.15), bar("2024.01.05 10:00", 1.1, 1.2, 1.0, 1.15, 3),
            bar("2024.01.05 11:00", 1.1, 1.2, 1.0, 1.15)});
    ASSERT_TRUE(import_bars(*store, "AUDUSD", "D1", 5, kSourceCsvImport, {}, clock));
    EXPECT_EQ(count_bars(*store, "EURUSD", "H1"), 3u);
    EXPECT_EQ(count_bars(*store, "eurusd", "H1"), 0u);
    EXPECT_EQ(newest_bar_time(*store, "EURUSD", "H1"), 1704456030);
    EXPECT_EQ(newest_bar_time(*store, "AUDUSD", "D1"), std::nullopt);

    auto all = stored();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all.front().time, "2024.01.05 10:00");
    EXPECT_EQ(all.back().time, "2024.01.05 12:00");
    EXPECT_EQ(load_bars_range(*store, "EURUSD", "H1", 1704452400, std::nullopt)->size(), 2u);
    EXPECT_EQ(load_bars_range(*store, "EURUSD", "H1", std::nullopt, 1704452400)->size(), 2u);
    EXPECT_TRUE(load_bars_range(*store, "EURUSD", "H1", 1704456000, 1704448800)->empty());

    auto summary = bar_series_summary(*store);
    ASSERT_TRUE(summary);
    ASSERT_EQ(summary->size(), 2u);
    EXPECT_EQ((*summary)[0], (BarSeriesSummary{"AUDUSD", "D1", 5, "CSV import", 1'700'000'000'000, 0, "", "", false}));
    EXPECT_EQ((*summary)[1], (BarSeriesSummary{"EURUSD", "H1", 5, "MetaTrader", 1'700'000'000'000, 3,
                                               "2024.01.05 10:00", "2024.01.05 12:00", true}));
}

TEST(BarStoreTrim, DropsOnlyBarsNotClosedByTheLimit) {
    const std::vector<Bar> bars = {bar("2024.01.05 08:00", 1, 1, 1, 1), bar("2024.01.05 09:00", 1, 1, 1, 1),
                                   bar("2024.01.05 10:00", 1, 1, 1, 1)};
    const std::int64_t ten = 1704448800;
    struct Row {
        std::string timeframe;
        std::optional<std::int64_t> limit;
        std::size_t kept;
    };
    for (const auto& row : std::vector<Row>{{"H1", ten, 2},
                                            {"H1", ten - 1, 1},
                                            {"H1", std::nullopt, 3},
                                            {"MN1", ten, 3},
                                            {"D1", ten, 0}}) {
        EXPECT_EQ(trim_tail_after(bars, row.timeframe, row.limit).size(), row.kept) << row.timeframe;
    }
    auto unreadable = bars;
    unreadable.push_back(bar("later", 1, 1, 1, 1));
    EXPECT_EQ(trim_tail_after(unreadable, "H1", ten).size(), 4u);  // stops at a time it cannot read
}

TEST_F(BarStore, DeletingASeriesLogsItAndRemovesExactlyThatSeries) {
    import({bar("2024.01.05 10:00", 1, 1, 1, 1), bar("2024.01.05 11:00", 1, 1, 1, 1)});
    ASSERT_TRUE(import_bars(*store, "GBPUSD", "H1", 5, kSourceMetaTrader, {}, clock));

    // Names are used exactly as given.
    EXPECT_EQ(delete_bar_series(*store, "eurusd", "H1", 42), std::uint64_t{0});
    EXPECT_EQ(count_bars(*store, "EURUSD", "H1"), 2u);

    // A series without bars loses its row and logs nothing.
    EXPECT_EQ(delete_bar_series(*store, "GBPUSD", "H1", 42), std::uint64_t{0});
    EXPECT_EQ(log_rows(), 0);
    EXPECT_EQ(scalar(*store, "SELECT count(*) FROM bar_series WHERE symbol = 'GBPUSD'"), 0);

    EXPECT_EQ(delete_bar_series(*store, "EURUSD", "H1", 42), std::uint64_t{2});
    EXPECT_EQ(count_bars(*store, "EURUSD", "H1"), 0u);
    EXPECT_EQ(scalar(*store, "SELECT count(*) FROM bar_series"), 0);
    auto guard = history::lock_history_db(*store);
    auto row = guard->query_one("SELECT deleted, from_t, to_t, at_ms, source FROM bar_ingest_log",
                                [](const sql::Row& r) {
                                    return std::tuple(r.int64(0), r.int64(1), r.int64(2), r.int64(3), r.text(4));
                                });
    ASSERT_TRUE(row && *row);
    EXPECT_EQ(**row, std::tuple(std::int64_t{2}, std::int64_t{1704448800}, std::int64_t{1704452400}, std::int64_t{42},
                                std::string()));
}

TEST_F(BarStore, AFailedDeletionKeepsNeitherItsLogRowNorHalfItsDeletes) {
    import({bar("2024.01.05 10:00", 1, 1, 1, 1)});
    {
        auto guard = history::lock_history_db(*store);
        ASSERT_TRUE(guard->exec("CREATE TEMP TRIGGER keep_series BEFORE DELETE ON bar_series "
                                "BEGIN SELECT RAISE(ABORT, 'series is kept'); END;"));
    }
    auto deleted = delete_bar_series(*store, "EURUSD", "H1", 42);
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error().message, "series is kept");
    EXPECT_EQ(log_rows(), 0);
    EXPECT_EQ(count_bars(*store, "EURUSD", "H1"), 1u);
}

}  // namespace
}  // namespace vostrel::bars
