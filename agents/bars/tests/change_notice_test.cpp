#include "agents/bars/change_notice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agents/bars/tests/bar_test_store.hpp"
#include "agents/bars/tests/bar_times.hpp"

namespace vostrel::bars {
namespace {

using testing::at;

constexpr std::string_view kTail =
    ", broker time). Rerun still uses the prices stored with it, so it repeats exactly; a new test on today's "
    "history may give a different result.";

TEST(ChangeNotice, SentenceNamesEachCountTheSeriesAndTheRange) {
    struct Row {
        std::int64_t changed, missing, added;
        std::optional<std::int64_t> from_t, to_t;
        std::string expected_start;
    };
    const auto ten = at("2024.01.05 10:00");
    const auto noon = at("2024.01.05 12:00");
    const std::vector<Row> rows = {
        {1, 0, 2, ten, ten,
         "1 bar now has different prices, 2 bars were added in its period that it didn't have "
         "(EURUSD H1, at 2024.01.05 10:00"},
        {3, 1, 0, ten, noon,
         "3 bars now have different prices, 1 bar is no longer in the price history "
         "(EURUSD H1, between 2024.01.05 10:00 and 2024.01.05 12:00"},
        {0, 2, 1, ten, std::nullopt,
         "2 bars are no longer in the price history, 1 bar was added in its period that it didn't have (EURUSD H1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expected_start);
        EXPECT_EQ(price_history_change_note(row.changed, row.missing, row.added, "EURUSD H1", row.from_t, row.to_t),
                  "The price history changed since this test: " + row.expected_start + std::string(kTail));
    }
}

class ChangedList : public ::testing::Test {
protected:
    void exec(const std::string& sql) {
        auto done = guard_->exec(sql);
        ASSERT_TRUE(done) << done.error().message << "\n" << sql;
    }

    // A stored package (created at `created_ms`) and its check row.
    void package_with_check(const std::string& kind, int owner_id, int created_ms, const std::string& state,
                            int checked_ms, const std::string& counts = "1, 0, 0") {
        exec("INSERT INTO experiment_packages (kind, owner_id, format, sim_version, data_hash, payload, state, "
             "created_ms) VALUES ('" + kind + "', " + std::to_string(owner_id) + ", 1, 2, '', x'00', 'stored', " +
             std::to_string(created_ms) + ")");
        exec("INSERT INTO package_data_checks (kind, owner_id, checked_ms, log_id, state, changed, missing, added, "
             "from_t, to_t, series) VALUES ('" + kind + "', " + std::to_string(owner_id) + ", " +
             std::to_string(checked_ms) + ", 1, '" + state + "', " + counts + ", NULL, NULL, 'EURUSD H1')");
    }

    history::SharedHistoryStore store_ = testing::memory_history_store();
    history::HistoryStore::Guard guard_ = history::lock_history_db(*store_);
};

TEST_F(ChangedList, ListsChangedStoredPackagesNewestCheckFirstWithTheirRuns) {
    exec("INSERT INTO backtests (id, created_at, name, symbol, tf, config, summary, result) "
         "VALUES (7, 0, 'Breakout', 'EURUSD', 'H1', '{}', '{}', '{}')");
    exec("INSERT INTO walk_forwards (id, created_ms, name, symbol, tf, spec, result, sim_version, data_hash) "
         "VALUES (3, 0, 'Walk', 'GBPUSD', 'H4', '{}', '{}', 2, '')");
    exec("INSERT INTO portfolio_runs (id, created_ms, kind, name, symbols, tf, spec, result, sim_version, "
         "data_hash) VALUES (5, 0, 'backtest', 'Basket', 'EURUSD,USDJPY', 'D1', '{}', '{}', 1, '')");
    package_with_check("backtest", 7, 100, "changed", 2000, "2, 1, 0");
    package_with_check("walk_forward", 3, 100, "changed", 3000);
    package_with_check("portfolio:USDJPY", 5, 100, "changed", 2000);
    package_with_check("backtest", 9, 100, "changed", 2000);  // its run is gone
    package_with_check("backtest", 8, 100, "same", 4000);
    package_with_check("backtest", 10, 5000, "changed", 4000);  // stored again after the check
    package_with_check("backtest", 11, 100, "changed", 4000);
    exec("UPDATE experiment_packages SET state = 'skipped', payload = NULL WHERE owner_id = 11");

    auto list = changed_experiments(*guard_);
    ASSERT_TRUE(list) << list.error().message;
    std::vector<std::string> order;
    for (const auto& e : *list) order.push_back(e.kind + " " + std::to_string(e.owner_id));
    EXPECT_EQ(order, (std::vector<std::string>{"walk_forward 3", "backtest 7", "backtest 9", "portfolio:USDJPY 5"}));

    const auto& backtest = (*list)[1];
    EXPECT_EQ(changed_experiment_json(backtest).dump(),
              R"({"kind":"backtest","owner_id":7,"name":"Breakout","symbol":"EURUSD","page":"backtest",)"
              R"("changed":2,"missing":1,"added":0,"note":"The price history changed since this test: )"
              R"(2 bars now have different prices, 1 bar is no longer in the price history (EURUSD H1)"
              + std::string(kTail) + R"(","checked_ms":2000})");
    EXPECT_EQ((*list)[0].name, "Walk");
    EXPECT_EQ((*list)[0].symbol, "GBPUSD");
    EXPECT_EQ((*list)[2].name, "");
    EXPECT_EQ((*list)[2].symbol, "");
    EXPECT_EQ((*list)[3].page, "portfolio");
    EXPECT_EQ((*list)[3].name, "Basket");
    EXPECT_EQ((*list)[3].symbol, "USDJPY");
}

TEST_F(ChangedList, AColumnOfTheWrongTypeFailsTheList) {
    package_with_check("backtest", 1, 100, "changed", 2000, "'many', 0, 0");
    auto list = changed_experiments(*guard_);
    ASSERT_FALSE(list);
    EXPECT_NE(list.error().message.find("changed"), std::string::npos) << list.error().message;
}

}  // namespace
}  // namespace vostrel::bars
