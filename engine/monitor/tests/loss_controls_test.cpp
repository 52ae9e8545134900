#include "engine/monitor/loss_controls.hpp"

#include <gtest/gtest.h>

#include "engine/monitor/loss_store.hpp"
#include "engine/monitor/loss_tracking.hpp"
#include "engine/monitor/tests/monitor_test_support.hpp"

namespace vostrel::engine {
namespace {

using testing::account_reply;
using testing::utc_ms;

class LossControlsTest : public testing::MonitorTest {
protected:
    void observe(std::string equity) { observe_account_reply(engine(), cells_, account_reply(std::move(equity))); }

    std::optional<AccountState> stored_state() {
        auto db = engine().trading_db.lock();
        auto row = load_account_state(*db, "1001");
        EXPECT_TRUE(row.has_value());
        return row ? *row : std::nullopt;
    }

    std::optional<DailyRow> daily_row() {
        auto db = engine().trading_db.lock();
        auto row = load_daily_state(*db, "2026-12-15", "1001");
        EXPECT_TRUE(row.has_value());
        return row ? *row : std::nullopt;
    }
};

TEST_F(LossControlsTest, ClearingTheDailyHaltRestartsTheDayFromTheLastEquity) {
    start_at(utc_ms(2026, 12, 15, 10));
    observe("10000");
    observe("9700");
    cells_.day_tracker.lock()->flatten_requested = true;
    ASSERT_TRUE(clear_loss_halt(engine(), cells_).has_value());
    const auto tracker = *cells_.day_tracker.lock();
    EXPECT_FALSE(tracker.loss_halted);
    EXPECT_FALSE(tracker.flatten_requested);
    EXPECT_EQ(tracker.start_equity, 9700.0);
    EXPECT_EQ(daily_row()->start_equity, 9700.0);
    EXPECT_FALSE(daily_row()->loss_halted);

    observe("9409");
    EXPECT_TRUE(cells_.day_tracker.lock()->loss_halted);
}

TEST_F(LossControlsTest, AFailedClearChangesNothing) {
    start_at(utc_ms(2026, 12, 15, 10));
    observe("10000");
    observe("9700");
    exec("CREATE TRIGGER no_write BEFORE UPDATE ON daily_state BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    auto cleared = clear_loss_halt(engine(), cells_);
    ASSERT_FALSE(cleared.has_value());
    EXPECT_EQ(cleared.error().message, "database error: disk full");
    EXPECT_TRUE(cells_.day_tracker.lock()->loss_halted);
    EXPECT_EQ(cells_.day_tracker.lock()->start_equity, 10000.0);
}

// After a restart the cells are empty until the first account reply; the
// operations must act on the stored state rather than report success for nothing.
TEST_F(LossControlsTest, AfterARestartTheOperationsActOnTheStoredState) {
    start_at(utc_ms(2026, 12, 15, 10));
    observe("10000");
    observe("8900");  // daily and maximum loss both halt
    {
        auto state = cells_.account_loss_state.lock();
        state->paused_until_ms = utc_ms(2026, 12, 15, 12);
        state->pause_reason = "three losses";
    }
    {
        auto db = engine().trading_db.lock();
        ASSERT_TRUE(save_account_state(*db, *cells_.account_loss_state.lock(), 1).has_value());
    }

    LossCells restarted;
    heartbeat();
    ASSERT_TRUE(clear_loss_halt(engine(), restarted).has_value());
    EXPECT_FALSE(daily_row()->loss_halted);
    EXPECT_EQ(daily_row()->start_equity, 10000.0);  // no equity seen since: the stored start stays

    ASSERT_TRUE(acknowledge_max_loss(engine(), restarted).has_value());
    auto stored = stored_state();
    EXPECT_FALSE(stored->max_loss_halted);
    EXPECT_EQ(stored->baseline_equity, 10000.0);
    EXPECT_EQ(stored->hwm_equity, 10000.0);
    EXPECT_EQ(stored->paused_until_ms, utc_ms(2026, 12, 15, 12));  // left as it was

    ASSERT_TRUE(pause_after_loss_streak(engine(), restarted, false, 0, "").has_value());
    EXPECT_FALSE(stored_state()->paused_until_ms.has_value());
    EXPECT_EQ(log_->find(log::Level::warn, "vostrel_engine::engine",
                         "Maximum-loss halt acknowledged; the loss baseline is now 10000.00")
                  .size(),
              1u);
}

TEST_F(LossControlsTest, WithNoAccountKnownTheOperationsRefuseAndStoreNothing) {
    start_at(utc_ms(2026, 12, 15, 10));
    using Operation = std::function<Result<void>()>;
    const std::vector<Operation> operations{
        [&] { return clear_loss_halt(engine(), cells_); },
        [&] { return acknowledge_max_loss(engine(), cells_); },
        [&] { return pause_after_loss_streak(engine(), cells_, false, 0, ""); },
        [&] { return pause_after_loss_streak(engine(), cells_, true, utc_ms(2026, 12, 15, 12), "losses"); },
    };
    for (const auto& operation : operations) {
        auto outcome = operation();
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error().code, "NO_ACCOUNT");
    }
    exec(
        "CREATE TEMP TABLE counts AS SELECT (SELECT COUNT(*) FROM account_state) + "
        "(SELECT COUNT(*) FROM daily_state) AS n");
    auto db = engine().trading_db.lock();
    auto rows = db->query_one("SELECT n FROM counts", [](const sql::Row& r) { return r.int64(0); });
    EXPECT_EQ(rows->value_or(-1), 0);
    EXPECT_TRUE(risk_events().empty());
}

TEST_F(LossControlsTest, APauseTellsOnlyWhenItsEndIsNew) {
    start_at(utc_ms(2026, 12, 15, 10));  // a Tuesday
    observe("10000");
    risk_events();
    struct Step {
        bool on;
        std::int64_t until;
        std::vector<std::string> told;
    };
    const std::int64_t tue_1405 = utc_ms(2026, 12, 15, 14, 5);
    const std::vector<Step> steps{
        {true, tue_1405, {"Paused after 3 losses in a row: new orders resume Tue 14:05."}},
        {true, tue_1405, {}},
        {true, utc_ms(2026, 12, 16, 9), {"Paused after 3 losses in a row: new orders resume Wed 09:00."}},
        {false, 0, {}},
        {false, 0, {}},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(pause_after_loss_streak(engine(), cells_, step.on, step.until, step.on ? "3 losses in a row" : "")
                        .has_value());
        std::vector<std::string> told;
        for (const auto& event : risk_events()) {
            EXPECT_EQ(event.code, "LOSS_STREAK_PAUSE");
            told.push_back(event.message);
        }
        EXPECT_EQ(told, step.told);
        const auto stored = stored_state();
        EXPECT_EQ(stored->paused_until_ms, step.on ? std::optional<std::int64_t>(step.until) : std::nullopt);
    }
}

TEST_F(LossControlsTest, AcknowledgingMovesBaselineAndMarkToTheLastEquity) {
    risk::RiskLimits limits;
    limits.max_loss_pct = 10;
    limits.daily_loss_limit_pct = 0;
    limits.weekly_loss_limit_pct = 0;
    start_at(utc_ms(2026, 12, 15, 10), limits);
    observe("10000");
    observe("9000");
    ASSERT_TRUE(cells_.account_loss_state.lock()->max_loss_halted);
    observe("9500");
    ASSERT_TRUE(acknowledge_max_loss(engine(), cells_).has_value());
    const auto state = *stored_state();
    EXPECT_EQ(state.baseline_equity, 9500.0);
    EXPECT_EQ(state.hwm_equity, 9500.0);
    EXPECT_FALSE(state.max_loss_halted);
    EXPECT_EQ(log_->find(log::Level::warn, "vostrel_engine::engine", "baseline is now 9500.00").size(), 1u);
    observe("8600");  // 9.47% below the new base: no halt
    EXPECT_FALSE(cells_.account_loss_state.lock()->max_loss_halted);
    observe("8550");
    EXPECT_TRUE(cells_.account_loss_state.lock()->max_loss_halted);
}

}  // namespace
}  // namespace vostrel::engine
