// The data quality report: its parts run in order against one store, each
// failure becomes one sentence without stopping the others, and a finding
// of this very call's check pass is listed in the same report.

#include "agents/bars/data_quality.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agents/bars/tests/bar_test_store.hpp"
#include "agents/history/app_kv_keys.hpp"

namespace vostrel::bars {
namespace {

constexpr std::int64_t kNow = 1'700'000'000'000;

DataQualityFacts facts() {
    DataQualityFacts f;
    f.now_ms = kNow;
    f.news_interval_min = 10;
    return f;
}

std::vector<std::string> keys(const nlohmann::ordered_json& object) {
    std::vector<std::string> names;
    for (const auto& item : object.items()) names.push_back(item.key());
    return names;
}

PriceCheckPass failing_check() {
    return [](sql::Connection&, std::int64_t) -> Result<std::uint64_t> { return fail("disk I/O error"); };
}

TEST(DataQualityReport, EmptyStoreGivesACleanReportWithTheClockUnknown) {
    auto store = testing::memory_history_store();
    const auto report = build_data_quality_report(*store, facts());
    EXPECT_EQ(report.checked_ms, kNow);
    EXPECT_EQ(report.compared, 0u);
    EXPECT_TRUE(report.changed.empty());
    EXPECT_TRUE(report.errors.empty());
    EXPECT_FALSE(report.history.clock_known);
    EXPECT_EQ(report.sources.size(), 9u);

    const auto json = data_quality_report_json(report);
    EXPECT_EQ(keys(json),
              (std::vector<std::string>{"checked_ms", "sources", "history", "changed", "compared", "errors"}));
    EXPECT_EQ(json["history"].dump(), R"({"series":[],"clock_known":false,"error":null})");
    EXPECT_EQ(json["changed"].dump(), "[]");
    EXPECT_EQ(json["errors"].dump(), "[]");
}

TEST(DataQualityReport, StoredBrokerOffsetMakesTheClockKnown) {
    auto store = testing::memory_history_store();
    testing::exec(*store,
                  "INSERT INTO app_kv (k, v) VALUES ('" + std::string(history::kv_key::broker_offset_s) + "', '7200')");
    EXPECT_TRUE(build_data_quality_report(*store, facts()).history.clock_known);
}

TEST(DataQualityReport, AFailedCheckPassIsReportedAndTheOtherPartsStillFilled) {
    auto store = testing::memory_history_store();
    auto parts = default_data_quality_parts();
    parts.check_prices = failing_check();
    const auto report = build_data_quality_report(*store, facts(), parts);
    EXPECT_EQ(report.compared, 0u);
    EXPECT_EQ(report.errors,
              (std::vector<std::string>{"Experiments couldn't be compared with the price history: disk I/O error"}));
    EXPECT_FALSE(report.history.error);
    EXPECT_EQ(report.sources.size(), 9u);
}

TEST(DataQualityReport, AllThreeFailuresAreListedInTheOrderTheyHappened) {
    auto store = testing::memory_history_store();
    testing::exec(*store, "DROP TABLE bar_series");
    testing::exec(*store, "DROP TABLE package_data_checks");
    auto parts = default_data_quality_parts();
    parts.check_prices = failing_check();
    const auto report = build_data_quality_report(*store, facts(), parts);
    ASSERT_EQ(report.errors.size(), 3u);
    EXPECT_TRUE(report.errors[0].starts_with("Experiments couldn't be compared with the price history: "));
    EXPECT_TRUE(report.errors[1].starts_with("Price history couldn't be read: ")) << report.errors[1];
    EXPECT_TRUE(report.errors[2].starts_with("Changed experiments couldn't be listed: ")) << report.errors[2];
    EXPECT_TRUE(report.history.series.empty());
    EXPECT_TRUE(report.changed.empty());
    EXPECT_EQ(report.sources.size(), 9u);
}

TEST(DataQualityReport, AFindingOfThisCallsCheckPassIsListedInTheSameReport) {
    auto store = testing::memory_history_store();
    testing::exec(*store,
        "INSERT INTO backtests (id, created_at, name, symbol, tf, config, summary, result) "
        "VALUES (7, 0, 'Breakout', 'EURUSD', 'H1', '{}', '{}', '{}')");
    testing::exec(*store,
        "INSERT INTO experiment_packages (kind, owner_id, format, sim_version, data_hash, payload, state, created_ms) "
        "VALUES ('backtest', 7, 1, 1, 'h', x'00', 'stored', 1000)");
    auto parts = default_data_quality_parts();
    parts.check_prices = [](sql::Connection& db, std::int64_t now_ms) -> Result<std::uint64_t> {
        auto written = db.execute(
            "INSERT INTO package_data_checks (kind, owner_id, checked_ms, log_id, state, changed, series) "
            "VALUES ('backtest', 7, " + std::to_string(now_ms) + ", 1, 'changed', 2, 'EURUSD H1')");
        if (!written) return std::unexpected(written.error());
        return 1;
    };
    const auto report = build_data_quality_report(*store, facts(), parts);
    EXPECT_EQ(report.compared, 1u);
    ASSERT_EQ(report.changed.size(), 1u);
    EXPECT_EQ(report.changed[0].name, "Breakout");
    EXPECT_EQ(report.changed[0].checked_ms, kNow);
    EXPECT_TRUE(report.errors.empty());
}

}  // namespace
}  // namespace vostrel::bars
