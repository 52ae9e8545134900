#include "agents/bars/bar_series.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "agents/bars/tests/bar_test_store.hpp"

namespace vostrel::bars {
namespace {

using testing::bar;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CombineBars, FoldsNeighbouringBarsIntoTheirBucket) {
    const std::vector<Bar> h1 = {
        bar("2024.01.05 08:00", 1.10, 1.12, 1.09, 1.11, 10), bar("2024.01.05 09:00", 1.11, 1.15, 1.10, 1.14, 20),
        bar("bad time", 9, 9, 0.1, 9, 99),                    bar("2024.01.05 10:00", 1.14, kNaN, 1.05, 1.12, 30),
        bar("2024.01.05 11:00", 1.12, 1.13, kNaN, 1.13, 40), bar("2024.01.05 12:00", 1.13, 1.14, 1.12, 1.13, 5),
    };
    EXPECT_EQ(combine_bars(h1, 14400), (std::vector<Bar>{bar("2024.01.05 08:00", 1.10, 1.15, 1.05, 1.13, 100),
                                                         bar("2024.01.05 12:00", 1.13, 1.14, 1.12, 1.13, 5)}));
}

TEST(CombineBars, BucketsWeeksFromMondayAndTimesBefore1970Downwards) {
    struct Row {
        std::string time;
        std::int64_t period;
        std::string bucket;
    };
    const std::vector<Row> rows = {
        {"2024.01.07 22:00", 604800, "2024.01.01 00:00"},  // a Sunday belongs to the week before
        {"2024.01.08 00:00", 604800, "2024.01.08 00:00"},
        {"1970.01.01 00:00", 604800, "1969.12.29 00:00"},
        {"1969.12.31 23:30", 3600, "1969.12.31 23:00"},
        {"2024.01.05 10:59", 900, "2024.01.05 10:45"},
    };
    for (const auto& row : rows) {
        auto combined = combine_bars({bar(row.time, 1, 1, 1, 1)}, row.period);
        ASSERT_EQ(combined.size(), 1u) << row.time;
        EXPECT_EQ(combined.front().time, row.bucket) << row.time;
    }
    // Only neighbours fold: out of order, the same bucket appears twice.
    EXPECT_EQ(combine_bars({bar("2024.01.05 08:00", 1, 1, 1, 1), bar("2024.01.05 12:00", 1, 1, 1, 1),
                            bar("2024.01.05 09:00", 1, 1, 1, 1)},
                           14400)
                  .size(),
              3u);
}

TEST(PackageDataText, WritesEverySectionInItsCanonicalForm) {
    TestPriceData data;
    data.digits = 5;
    data.main = {bar("2024.01.05 10:00", 1.0, 1.25, -0.0, 0.1, 0), bar("unreadable", kNaN, INFINITY, -INFINITY, 1e21, 1e-7)};
    data.further["M5"] = {bar("2024.01.05 10:00", 2, 2, 2, 2)};
    data.further["M15"] = {};
    data.funds = {{-5, 0.5, -2}};
    data.rates = {{1704448800, 4.25}};
    EXPECT_EQ(package_data_text(data, "H1"),
              "#series H1 5\n"
              "1704448800,1,1.25,-0,0.1,0\n"
              "0,NaN,inf,-inf,1000000000000000000000,0.0000001\n"
              "#series M15 5\n"
              "#series M5 5\n"
              "1704448800,2,2,2,2,0\n"
              "#funds\n"
              "-5,0.5,-2\n"
              "#rates\n"
              "1704448800,4.25\n");
    EXPECT_EQ(package_data_text(TestPriceData{}, "D1"), "#series D1 5\n");
}

class SeriesSources : public ::testing::Test {
protected:
    history::SharedHistoryStore store = testing::memory_history_store();

    void SetUp() override {
        std::vector<Bar> h1;
        for (int hour = 8; hour < 16; ++hour) {
            h1.push_back(bar("2024.01.05 " + std::string(hour < 10 ? "0" : "") + std::to_string(hour) + ":00",
                             1.1, 1.2, 1.0, 1.1 + hour / 1000.0, hour));
        }
        data.main = h1;
        ASSERT_TRUE(import_bars(*store, "EURUSD", "H1", 5, kSourceMetaTrader, h1));
        stored_d1 = {bar("2024.01.04 00:00", 1, 1, 1, 1), bar("2024.01.05 00:00", 1, 1, 1, 1)};
        ASSERT_TRUE(import_bars(*store, "EURUSD", "D1", 5, kSourceCsvImport, stored_d1));
    }

    Result<std::vector<SeriesSource>> sources() {
        auto guard = history::lock_history_db(*store);
        return series_sources(*guard, "EURUSD", "H1", data);
    }

    TestPriceData data;
    std::vector<Bar> stored_d1;
};

TEST_F(SeriesSources, TellsStoredCombinedAndRecordedSeriesApart) {
    data.further["D1"] = stored_d1;                       // matches the stored range
    data.further["H4"] = combine_bars(data.main, 14400);  // the main series combined
    data.further["W1"] = {bar("2024.01.01 00:00", 5, 5, 5, 5)};  // neither
    data.further["X9"] = {bar("2030.01.01 00:00", 5, 5, 5, 5)};  // unknown timeframe, not stored
    auto list = sources();
    ASSERT_TRUE(list) << list.error().message;
    EXPECT_EQ(*list, (std::vector<SeriesSource>{
                         {"H1", "MetaTrader", 8, "2024.01.05 08:00", "2024.01.05 15:00"},
                         {"D1", "CSV import", 2, "2024.01.04 00:00", "2024.01.05 00:00"},
                         {"H4", "MetaTrader, combined from the H1 bars", 2, "2024.01.05 08:00", "2024.01.05 12:00"},
                         {"W1", "source not recorded", 1, "2024.01.01 00:00", "2024.01.01 00:00"},
                         {"X9", "source not recorded", 1, "2030.01.01 00:00", "2030.01.01 00:00"},
                     }));
}

TEST_F(SeriesSources, AnEmptyFurtherSeriesCountsAsCombinedOnlyBesideAnEmptyMainSeries) {
    data.further["H4"] = {};
    EXPECT_EQ(sources()->back().source, "source not recorded");
    data.main.clear();
    EXPECT_EQ(sources()->back().source, "MetaTrader, combined from the H1 bars");
}

TEST_F(SeriesSources, ADatabaseFailureEndsTheList) {
    {
        auto guard = history::lock_history_db(*store);
        ASSERT_TRUE(guard->exec("DROP TABLE bar_series"));
    }
    EXPECT_FALSE(sources());
}

}  // namespace
}  // namespace vostrel::bars
