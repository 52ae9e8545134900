#include "agents/bars/series_audit.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "agents/bars/tests/bar_test_store.hpp"
#include "agents/bars/tests/bar_times.hpp"

namespace vostrel::bars {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::at;
using testing::bars_at;
using testing::bars_every;

const MarketHours kFxWeekHours = learn_market_hours(bars_at({at("2024.03.13 10:00")}), 3600);

SeriesRow series_row(std::string tf, std::string source = "MetaTrader") {
    return SeriesRow{"EURUSD", std::move(tf), std::move(source), 1700000000000};
}

SeriesAudit audit_of(const SeriesRow& row, const std::vector<TimedBar>& bars, bool clock_known = false,
                     std::int64_t now = 0, const IngestTotals& arrivals = {},
                     const std::vector<ExperimentPeriod>& experiments = {}) {
    return audit_series(row, bars, arrivals, experiments, clock_known, now);
}

TEST(BehindCount, CountsOnlyOpenNonHolidaySlotsThatHaveClosed) {
    struct Row {
        std::string name;
        std::string last;
        std::string now;
        std::uint64_t behind;
    };
    const std::vector<Row> rows = {
        {"next bar still open", "2024.03.13 10:00", "2024.03.13 11:59", 0},
        {"next bar just closed", "2024.03.13 10:00", "2024.03.13 12:00", 1},
        {"clock behind the bars", "2024.03.13 10:00", "2024.03.12 10:00", 0},
        {"over the weekend", "2024.03.15 20:00", "2024.03.18 03:00", 2},
        {"over Christmas", "2024.12.23 22:00", "2024.12.27 02:00", 3},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(count_behind(at(row.last), 3600, kFxWeekHours, at(row.now)), (BehindCount{row.behind, false}))
            << row.name;
    }
    const MarketHours all_open{{}, 0, false, true, true};
    const auto far = count_behind(at("2000.01.03 00:00"), 60, all_open, at("2099.01.01 00:00"));
    EXPECT_TRUE(far.at_least);
    EXPECT_LT(far.bars, kSlotLimit);
    EXPECT_EQ(count_behind(std::numeric_limits<std::int64_t>::max() - 100, 60, kFxWeekHours,
                           std::numeric_limits<std::int64_t>::max()),
              BehindCount{});
}

TEST(SeriesAudit, TurnsStaleAtEachTimeframesLimit) {
    struct Row {
        std::string tf;
        std::int64_t secs;
        std::uint64_t behind;
        bool stale;
    };
    const std::vector<Row> rows = {{"M1", 60, 14, false},  {"M1", 60, 15, true},    {"M5", 300, 2, false},
                                   {"M5", 300, 3, true},   {"M15", 900, 1, false},  {"M15", 900, 2, true},
                                   {"H1", 3600, 1, false}, {"D1", 86400, 2, true}};
    for (const auto& row : rows) {
        const auto bars = bars_every(at("2024.03.13 00:00"), at("2024.03.13 00:00") + 4 * row.secs, row.secs);
        const std::int64_t now = bars.back().t + static_cast<std::int64_t>(row.behind + 1) * row.secs;
        const auto audit = audit_of(series_row(row.tf), bars, true, now);
        const std::string name = row.tf + " " + std::to_string(row.behind);
        EXPECT_EQ(audit.behind, row.behind) << name;
        EXPECT_EQ(audit.quality, row.stale ? Quality::stale : Quality::ok) << name;
        if (row.stale) {
            EXPECT_EQ(audit.summary, "Behind: " + std::to_string(row.behind) +
                                         " bars should have closed since the last one (" + audit.last + ")")
                << name;
        } else {
            EXPECT_EQ(audit.summary, "Complete and up to date for the market's hours") << name;
        }
    }
}

TEST(SeriesAudit, WithoutTheBrokerClockNothingIsBehind) {
    const auto audit = audit_of(series_row("H1", " \t"), bars_every(at("2024.03.13 00:00"), at("2024.03.13 05:00"), 3600));
    EXPECT_EQ(audit.behind, std::nullopt);
    EXPECT_FALSE(audit.behind_at_least);
    EXPECT_EQ(audit.quality, Quality::ok);
    EXPECT_EQ(audit.summary, "Complete; how current it is can't be told until MetaTrader has reported its clock");
    EXPECT_EQ(audit.source, "source not recorded");
    EXPECT_EQ(audit.schedule, "market hours estimated as an FX week (only 1 week of bars to learn from)");
    EXPECT_TRUE(audit.problems.empty());
}

TEST(SeriesAudit, FindsOffGridAndImpossibleBars) {
    const double nan = std::nan("");
    struct Row {
        std::string name;
        std::string tf;
        std::vector<TimedBar> bars;
        std::uint64_t off_grid;
        std::uint64_t impossible;
        std::vector<std::string> examples;
    };
    const auto day = [](std::string text) { return at(text); };
    std::vector<TimedBar> late_daily;
    for (int i = 0; i < 7; ++i) late_daily.push_back(testing::sound_bar(day("2024.03.04 22:00") + i * 86400));
    const std::vector<Row> rows = {
        {"daily bars at 22:00",
         "D1",
         late_daily,
         7,
         0,
         {"2024.03.04 22:00", "2024.03.05 22:00", "2024.03.06 22:00", "2024.03.07 22:00", "2024.03.08 22:00"}},
        {"weekly bars are never off grid",
         "W1",
         bars_at({day("2024.03.04 00:00"), day("2024.03.11 00:00"), day("2024.03.17 22:00")}),
         0,
         0,
         {}},
        {"impossible prices",
         "H1",
         {{day("2024.03.13 01:00"), 1.1, 1.0, 1.2, 1.1},            // high under low
          {day("2024.03.13 02:00"), 0.0, 1.2, 1.0, 1.1},            // zero
          {day("2024.03.13 03:00"), 1.1, 1.2, -1.0, 1.1},           // negative
          {day("2024.03.13 04:00"), 1.1, nan, 1.0, 1.1},            // not a number
          {day("2024.03.13 05:00"), 1.1, 1.2, 1.0, 1.2000000001},   // within a billionth of the high
          {day("2024.03.13 06:00"), 1.1, 1.2, 1.0, 1.2000012},      // above it
          {day("2024.03.13 07:00"), 1.3, 1.2, 1.0, 1.1},            // open over the high
          {day("2024.03.13 08:00"), 1.1, 1.2, 1.15, 1.12}},         // low over the open
         0,
         7,
         {"2024.03.13 01:00", "2024.03.13 02:00", "2024.03.13 03:00", "2024.03.13 04:00", "2024.03.13 06:00"}},
        {"both at once",
         "H1",
         {testing::sound_bar(day("2024.03.13 01:00")), {day("2024.03.13 02:30"), 1.0, 0.9, 1.0, 1.0}},
         1,
         1,
         {"2024.03.13 02:30"}},
    };
    for (const auto& row : rows) {
        const auto audit = audit_of(series_row(row.tf), row.bars);
        EXPECT_EQ(audit.off_grid, row.off_grid) << row.name;
        EXPECT_EQ(audit.impossible, row.impossible) << row.name;
        EXPECT_EQ(audit.examples, row.examples) << row.name;
        EXPECT_EQ(audit.quality, row.off_grid + row.impossible > 0 ? Quality::partial : Quality::ok) << row.name;
    }
}

TEST(SeriesAudit, ArrivalTroublesAreToldButKeepTheQuality) {
    const auto bars = bars_every(at("2024.03.13 00:00"), at("2024.03.13 05:00"), 3600);
    struct Row {
        IngestTotals arrivals;
        std::string summary;
    };
    const std::vector<Row> rows = {
        {{1, 1, 0, 0, 0, 5}, "Arrived with 1 duplicate bar and 0 bars out of order (kept once, in time order)"},
        {{2, 0, 3, 0, 0, 5}, "Arrived with 0 duplicate bars and 3 bars out of order (kept once, in time order)"},
        {{1, 0, 0, 0, 1, 5}, "1 bar stored earlier came again with different prices (revised by the source)"},
        {{1, 0, 0, 0, 4, 5}, "4 bars stored earlier came again with different prices (revised by the source)"},
    };
    for (const auto& row : rows) {
        const auto audit = audit_of(series_row("H1"), bars, false, 0, row.arrivals);
        EXPECT_EQ(audit.quality, Quality::ok) << row.summary;
        EXPECT_EQ(audit.summary, row.summary);
        EXPECT_EQ(audit.problems.size(), 1u) << row.summary;
    }
}

TEST(SeriesAudit, KeepsTheTwelveLargestGapsLatestFirst) {
    // Hourly bars round the clock for 20 weeks (so every hour is learned
    // open), with one hole a week, each at its own hour of the week: hole i
    // misses i+1 hours, except that holes 0 and 19 both miss 9 (the later
    // wins the tie).
    const std::int64_t monday = at("2024.01.08 00:00");
    auto hole_start = [&](std::int64_t week) { return monday + week * kSecondsPerWeek + (7 * week + 1) * 3600; };
    auto bars = bars_every(monday, monday + 20 * kSecondsPerWeek - 3600, 3600);
    for (int week = 0; week < 20; ++week) {
        const std::int64_t size = (week == 0 || week == 19) ? 9 : week + 1;
        const std::int64_t start = hole_start(week);
        std::erase_if(bars, [&](const TimedBar& bar) { return bar.t >= start && bar.t < start + size * 3600; });
    }
    const auto audit = audit_of(series_row("H1"), bars);
    EXPECT_EQ(audit.gaps, 20u);
    ASSERT_EQ(audit.largest_gaps.size(), 12u);
    std::vector<std::uint64_t> kept;
    for (const auto& gap : audit.largest_gaps) kept.push_back(gap.missing);
    // Weeks 19, 18, ..., 9 with sizes 9, 19, 18, ..., 10, then week 8 (9 hours) is beaten by week 19.
    EXPECT_EQ(kept, (std::vector<std::uint64_t>{9, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9}));
    EXPECT_EQ(audit.largest_gaps.front().from_t, hole_start(19));
    EXPECT_EQ(audit.largest_gaps.back().from_t, hole_start(8));
    EXPECT_EQ(audit.missing, 9u + 9u + (2u + 19u) * 18u / 2u);
    EXPECT_EQ(audit.schedule, "market hours learned from 20 weeks of its own bars");
}

TEST(SeriesAudit, ListsProblemsInOrderAndTheFirstIsTheSummary) {
    // Hourly bars with one missing hour, one off-grid bar and one impossible
    // bar, an experiment that no longer fits, arrivals, and a stale clock.
    auto bars = bars_every(at("2024.03.13 01:00"), at("2024.03.13 09:00"), 3600);
    std::erase_if(bars, [](const TimedBar& bar) { return bar.t == at("2024.03.13 04:00"); });
    bars.push_back({at("2024.03.13 09:30"), 1.0, 0.5, 1.0, 1.0});
    const std::vector<ExperimentPeriod> experiments = {
        {"backtest", 1, "Old", "eurusd", "h1", at("2024.03.01 00:00"), at("2024.03.13 05:00"), true},
        {"backtest", 2, "Fits", "EURUSD", "H1", at("2024.03.13 05:00"), at("2024.03.13 08:00"), false},
        {"backtest", 3, "Open", "EURUSD", "H1", at("2024.03.13 05:00"), std::nullopt, false},
        {"backtest", 4, "Other", "EURUSD", "H4", at("2024.03.13 05:00"), at("2024.03.13 08:00"), false},
    };
    const auto audit = audit_of(series_row("H1"), bars, true, at("2024.03.13 16:00"), {3, 2, 1, 0, 4, 99},
                                experiments);
    EXPECT_THAT(audit.problems,
                ElementsAre("1 bar with impossible prices (high under low, or open/close outside the range, or zero)",
                            "1 bar at times that don't fit H1 (often a file in another time zone mixed with "
                            "MetaTrader's bars)",
                            "1 gap with 1 bar missing while the market was open",
                            "1 saved experiment on it no longer has its whole period in the history",
                            "Arrived with 2 duplicate bars and 1 bar out of order (kept once, in time order)",
                            "4 bars stored earlier came again with different prices (revised by the source)",
                            "Behind: 5 bars should have closed since the last one (2024.03.13 09:30)"));
    EXPECT_EQ(audit.summary, audit.problems.front());
    EXPECT_EQ(audit.quality, Quality::partial);
    ASSERT_EQ(audit.experiments.size(), 2u);
    EXPECT_EQ(audit.experiments[0].coverage, Coverage::outside);
    EXPECT_EQ(audit.experiments[1].coverage, Coverage::covered);
}

TEST(SeriesAudit, AnUncoveredExperimentAloneMakesTheSeriesPartial) {
    const auto bars = bars_every(at("2024.03.13 01:00"), at("2024.03.13 09:00"), 3600);
    const std::vector<ExperimentPeriod> experiments = {
        {"backtest", 1, "A", "EURUSD", "H1", at("2024.03.01 00:00"), at("2024.03.13 05:00"), true},
        {"portfolio", 2, "B", "EURUSD", "H1", at("2024.03.01 00:00"), at("2024.03.13 05:00"), true},
    };
    const auto audit = audit_of(series_row("H1"), bars, false, 0, {}, experiments);
    EXPECT_EQ(audit.quality, Quality::partial);
    EXPECT_EQ(audit.summary, "2 saved experiments on it no longer have its whole period in the history");
}

class StoredSeriesAudit : public ::testing::Test {
protected:
    void exec(const std::string& sql) { testing::exec(*store_, sql); }

    history::SharedHistoryStore store_ = testing::memory_history_store();
};

TEST_F(StoredSeriesAudit, AuditsEverySeriesWithBarsAndWritesItsJson) {
    exec(R"sql(
INSERT INTO bar_series (symbol, tf, source, updated_at) VALUES
    ('EURUSD', 'H1', 'MetaTrader', 1710000000000),
    ('EURUSD', 'M5', '', 1),
    ('AUDUSD', 'H1', 'CSV import', 2);
INSERT INTO bars (symbol, tf, t, open, high, low, close) VALUES
    ('EURUSD', 'H1', 1710291600, 1.1, 1.2, 1.0, 1.15),
    ('EURUSD', 'H1', 1710295200, 1.1, 1.2, 1.0, 1.15),
    ('AUDUSD', 'H1', 1710291600, 0.6, 0.7, 0.5, 0.65);
INSERT INTO bar_ingest_log (at_ms, symbol, tf, duplicates, out_of_order, revised, deleted) VALUES
    (10, 'EURUSD', 'H1', 1, 0, 0, 0),
    (30, 'EURUSD', 'H1', 0, 2, 1, 0),
    (50, 'EURUSD', 'H1', 0, 0, 0, 5),
    (70, 'eurusd', 'H1', 9, 9, 9, 0);
INSERT INTO backtests (id, created_at, name, symbol, tf, config, summary, result) VALUES
    (8, 0, 'Breakout', 'eurusd', 'h1', '{}', '', '{"first":"2024.03.13 01:00","last":"2024.03.13 02:00"}');
)sql");
    const auto audit = audit_price_series(*store_, true, 1710295200 + 3600);
    EXPECT_EQ(audit.error, std::nullopt);
    ASSERT_EQ(audit.series.size(), 2u);
    EXPECT_EQ(audit.series[0].symbol, "AUDUSD");
    EXPECT_EQ(audit.series[0].arrivals, IngestTotals{});
    const auto json = price_history_audit_json(audit);
    EXPECT_EQ(json["series"][1].dump(),
              R"j({"symbol":"EURUSD","timeframe":"H1","source":"MetaTrader","count":2,"first":"2024.03.13 01:00",)j"
              R"j("last":"2024.03.13 02:00","updated_ms":1710000000000,"quality":"ok",)j"
              R"j("summary":"Arrived with 1 duplicate bar and 2 bars out of order (kept once, in time order)",)j"
              R"j("schedule":"market hours estimated as an FX week (only 1 week of bars to learn from)",)j"
              R"j("behind":0,"behind_at_least":false,"gaps":0,"missing":0,"holiday_missing":0,"largest_gaps":[],)j"
              R"j("off_grid":0,"impossible":0,"examples":[],)j"
              R"j("arrivals":{"batches":2,"duplicates":1,"out_of_order":2,"impossible":0,"revised":1,"last_ms":30},)j"
              R"j("experiments":[{"kind":"backtest","id":8,"name":"Breakout","from":"2024.03.13 01:00",)j"
              R"j("to":"2024.03.13 02:00","stored":false,"coverage":"covered","missing":0,)j"
              R"j("note":"Its whole period is in the history"}],)j"
              R"j("problems":["Arrived with 1 duplicate bar and 2 bars out of order (kept once, in time order)",)j"
              R"j("1 bar stored earlier came again with different prices (revised by the source)"]})j");
    EXPECT_EQ(json["clock_known"], true);
    EXPECT_TRUE(json["error"].is_null());
    EXPECT_TRUE(json["series"][0]["arrivals"]["last_ms"].is_null());
}

TEST_F(StoredSeriesAudit, AFailedBarsReadLeavesOnlyThatSeriesOut) {
    exec(R"sql(
INSERT INTO bar_series (symbol, tf, source, updated_at) VALUES ('AUDUSD', 'H1', '', 0), ('EURUSD', 'H1', '', 0);
INSERT INTO bars (symbol, tf, t, open, high, low, close) VALUES
    ('AUDUSD', 'H1', 1710291600.5, 0.6, 0.7, 0.5, 0.65),
    ('EURUSD', 'H1', 1710291600, 1.1, 1.2, 1.0, 1.15);
)sql");
    const auto audit = audit_price_series(*store_, false, 0);
    ASSERT_EQ(audit.series.size(), 1u);
    EXPECT_EQ(audit.series[0].symbol, "EURUSD");
    ASSERT_TRUE(audit.error);
    EXPECT_THAT(*audit.error, ::testing::StartsWith("AUDUSD H1: "));
}

TEST_F(StoredSeriesAudit, AFailedFirstReadGivesNoSeries) {
    exec("INSERT INTO bar_series (symbol, tf, source, updated_at) VALUES ('EURUSD', 'H1', '', 0);"
         "INSERT INTO bars (symbol, tf, t, open, high, low, close) VALUES ('EURUSD', 'H1', 0, 1, 1, 1, 1);"
         "DROP TABLE bar_ingest_log;");
    const auto audit = audit_price_series(*store_, true, 0);
    EXPECT_TRUE(audit.series.empty());
    EXPECT_TRUE(audit.clock_known);
    ASSERT_TRUE(audit.error);
    EXPECT_THAT(*audit.error, HasSubstr("bar_ingest_log"));
}

}  // namespace
}  // namespace vostrel::bars
