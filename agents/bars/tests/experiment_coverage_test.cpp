#include "agents/bars/experiment_coverage.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agents/bars/tests/bar_test_store.hpp"
#include "agents/bars/tests/bar_times.hpp"

namespace vostrel::bars {
namespace {

using testing::at;
using testing::bars_at;
using testing::bars_every;

ExperimentPeriod period(std::optional<std::int64_t> from_t, std::optional<std::int64_t> to_t) {
    return ExperimentPeriod{"backtest", 7, "Breakout", "EURUSD", "H1", from_t, to_t, true};
}

TEST(ExperimentCoverage, ListsExperimentsOfASeriesIgnoringAsciiCase) {
    const std::vector<ExperimentPeriod> experiments = {
        {"backtest", 1, "a", "eurusd", "h1", 0, 1, false},
        {"backtest", 2, "b", "EURUSD", "H4", 0, 1, false},
        {"walk_forward", 3, "c", "EurUsd", "H1", 0, 1, false},
        {"portfolio", 4, "d", "GBPUSD", "H1", 0, 1, false},
    };
    const auto listed = experiments_for_series(experiments, "EURUSD", "H1");
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]->id, 1);
    EXPECT_EQ(listed[1]->id, 3);
}

TEST(ExperimentCoverage, ClassifiesThePeriodAgainstTheStoredBars) {
    // Hourly bars over two weeks of December, missing Thursday 12.19 10:00
    // and 11:00 and everything over Christmas Day.
    std::vector<TimedBar> bars;
    for (const auto& bar : bars_every(at("2024.12.16 01:00"), at("2024.12.27 20:00"), 3600)) {
        const auto t = bar.t;
        const bool gone = t == at("2024.12.19 10:00") || t == at("2024.12.19 11:00") ||
                          (t >= at("2024.12.25 00:00") && t < at("2024.12.26 00:00"));
        if (!gone && slot_is_open(learn_market_hours(bars_at({t}), 3600), t)) bars.push_back(bar);
    }
    const auto hours = learn_market_hours(bars, 3600);
    struct Row {
        std::string name;
        std::int64_t from_t;
        std::int64_t to_t;
        Coverage coverage;
        std::uint64_t missing;
        std::string note;
    };
    const std::vector<Row> rows = {
        {"both ends outside", at("2024.12.13 10:00"), at("2024.12.30 10:00"), Coverage::outside, 0,
         "Part of its period is no longer in the history (the history now starts at 2024.12.16 01:00, it now ends "
         "at 2024.12.27 20:00)"},
        {"end outside", at("2024.12.17 10:00"), at("2024.12.30 10:00"), Coverage::outside, 0,
         "Part of its period is no longer in the history (it now ends at 2024.12.27 20:00)"},
        {"one missing bar", at("2024.12.17 10:00"), at("2024.12.19 10:00"), Coverage::holes, 1,
         "1 bar missing in its period"},
        {"two missing bars", at("2024.12.16 01:00"), at("2024.12.20 10:00"), Coverage::holes, 2,
         "2 bars missing in its period"},
        {"only Christmas missing", at("2024.12.23 01:00"), at("2024.12.27 20:00"), Coverage::covered, 0,
         "Its whole period is in the history"},
    };
    for (const auto& row : rows) {
        const auto checked = check_experiment_coverage(period(row.from_t, row.to_t), bars, 3600, hours);
        ASSERT_TRUE(checked) << row.name;
        EXPECT_EQ(checked->coverage, row.coverage) << row.name;
        EXPECT_EQ(checked->missing, row.missing) << row.name;
        EXPECT_EQ(checked->note, row.note) << row.name;
        EXPECT_EQ(checked->from, format_mt_time(row.from_t)) << row.name;
    }
    EXPECT_FALSE(check_experiment_coverage(period(std::nullopt, at("2024.12.20 10:00")), bars, 3600, hours));
    EXPECT_FALSE(check_experiment_coverage(period(at("2024.12.20 10:00"), std::nullopt), bars, 3600, hours));
}

TEST(ExperimentCoverage, ShortMinuteHolesLeaveThePeriodCovered) {
    const auto bars = bars_at({at("2024.03.13 10:00"), at("2024.03.13 10:15"), at("2024.03.13 10:16")});
    const auto checked =
        check_experiment_coverage(period(bars.front().t, bars.back().t), bars, 60, learn_market_hours(bars, 60));
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->coverage, Coverage::covered);
}

TEST(ExperimentCoverage, JsonKeepsItsKeyOrder) {
    ExperimentCoverage coverage{"walk_forward", 3, "Trend", "2024.01.02 00:00", "2024.02.01 00:00",
                                false,          Coverage::holes, 4, "4 bars missing in its period"};
    EXPECT_EQ(experiment_coverage_json(coverage).dump(),
              R"({"kind":"walk_forward","id":3,"name":"Trend","from":"2024.01.02 00:00","to":"2024.02.01 00:00",)"
              R"("stored":false,"coverage":"holes","missing":4,"note":"4 bars missing in its period"})");
}

class StoredExperiments : public ::testing::Test {
protected:
    void exec(const std::string& sql) { testing::exec(*store_, sql); }

    Result<std::vector<ExperimentPeriod>> read() {
        auto db = history::lock_history_db(*store_);
        return read_experiment_periods(*db);
    }

    history::SharedHistoryStore store_ = testing::memory_history_store();
};

TEST_F(StoredExperiments, ReadsBacktestsWalkForwardsAndPortfolioMembers) {
    exec(R"sql(
INSERT INTO backtests (id, created_at, name, symbol, tf, config, summary, result) VALUES
    (1, 0, 'Lower case', 'eurusd', 'h1', '{}', '', '{"first":"2024.01.02 00:00","last":"2024.03.01 12:30:00"}'),
    (2, 0, 'No end', 'EURUSD', 'H1', '{}', '', '{"first":"2024.01.02 00:00"}'),
    (3, 0, 'Broken', 'EURUSD', 'H1', '{}', '', 'not json'),
    (4, 0, 'Bad time', 'EURUSD', 'H1', '{}', '', '{"first":"yesterday","last":20240301}');
INSERT INTO walk_forwards (id, created_ms, name, symbol, tf, spec, result, holdout_to_t, sim_version, data_hash)
VALUES
    (1, 0, 'Holdout later', 'GBPUSD', 'H4', '{}',
     '{"windows":[{"train_from":"2023.01.02 00:00","test_to":"2023.06.01 00:00"},
                  {"train_from":"2023.03.01 00:00","test_to":"2023.09.01 00:00"}]}', 1704067200, 1, ''),
    (2, 0, 'No holdout', 'GBPUSD', 'H4', '{}',
     '{"windows":[{"train_from":"2023.01.02 00:00","test_to":"2023.06.01 00:00"}]}', NULL, 1, ''),
    (3, 0, 'No windows', 'GBPUSD', 'H4', '{}', '{"windows":[]}', 1704067200, 1, '');
INSERT INTO portfolio_runs (id, created_ms, kind, name, symbols, tf, spec, result, sim_version, data_hash) VALUES
    (5, 0, 'backtest', 'Pair', 'EURUSD, GBPUSD,,', 'D1', '{}',
     '{"from":"2022.01.03 00:00","to":"2022.12.30 00:00"}', 1, ''),
    (6, 0, 'walk_forward', 'Not read', 'USDJPY', 'D1', '{}', '{}', 1, '');
INSERT INTO experiment_packages (kind, owner_id, format, sim_version, data_hash, payload, state, created_ms) VALUES
    ('backtest', 1, 1, 1, '', x'00', 'stored', 0),
    ('walk_forward', 2, 1, 1, '', NULL, 'skipped', 0),
    ('portfolio:GBPUSD', 5, 1, 1, '', x'00', 'stored', 0);
)sql");
    const auto periods = read();
    ASSERT_TRUE(periods) << periods.error().message;
    const std::vector<ExperimentPeriod> expected = {
        {"backtest", 1, "Lower case", "eurusd", "h1", at("2024.01.02 00:00"), at("2024.03.01 12:30"), true},
        {"backtest", 2, "No end", "EURUSD", "H1", at("2024.01.02 00:00"), std::nullopt, false},
        {"backtest", 4, "Bad time", "EURUSD", "H1", std::nullopt, std::nullopt, false},
        {"walk_forward", 1, "Holdout later", "GBPUSD", "H4", at("2023.01.02 00:00"), 1704067200, false},
        {"walk_forward", 2, "No holdout", "GBPUSD", "H4", at("2023.01.02 00:00"), at("2023.06.01 00:00"), false},
        {"walk_forward", 3, "No windows", "GBPUSD", "H4", std::nullopt, 1704067200, false},
        {"portfolio", 5, "Pair", "EURUSD", "D1", at("2022.01.03 00:00"), at("2022.12.30 00:00"), false},
        {"portfolio", 5, "Pair", "GBPUSD", "D1", at("2022.01.03 00:00"), at("2022.12.30 00:00"), true},
    };
    EXPECT_EQ(*periods, expected);
}

TEST_F(StoredExperiments, AStoreErrorEndsTheRead) {
    exec("INSERT INTO backtests (id, created_at, name, symbol, tf, config, summary, result) "
         "VALUES (1, 0, 'x', 'EURUSD', 'H1', '{}', '', '{}')");
    exec("DROP TABLE portfolio_runs");
    const auto periods = read();
    ASSERT_FALSE(periods);
    EXPECT_NE(periods.error().message.find("portfolio_runs"), std::string::npos) << periods.error().message;
}

}  // namespace
}  // namespace vostrel::bars
