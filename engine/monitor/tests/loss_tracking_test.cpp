#include "engine/monitor/loss_tracking.hpp"

#include <gtest/gtest.h>

#include "engine/monitor/loss_store.hpp"
#include "engine/monitor/loss_views.hpp"
#include "engine/monitor/tests/monitor_test_support.hpp"
#include "engine/monitor/trading_day.hpp"

namespace vostrel::engine {
namespace {

using testing::account_reply;
using testing::utc_ms;

class LossTrackingTest : public testing::MonitorTest {
protected:
    void observe(std::string equity, std::string account = "1001") {
        observe_account_reply(engine(), cells_, account_reply(std::move(equity), std::move(account)));
    }

    std::optional<DailyRow> daily_row(const std::string& day, const std::string& account = "1001") {
        auto db = engine().trading_db.lock();
        auto row = load_daily_state(*db, day, account);
        EXPECT_TRUE(row.has_value());
        return row ? *row : std::nullopt;
    }

    std::optional<AccountState> stored_state(const std::string& account = "1001") {
        auto db = engine().trading_db.lock();
        auto row = load_account_state(*db, account);
        EXPECT_TRUE(row.has_value());
        return row ? *row : std::nullopt;
    }
};

TEST_F(LossTrackingTest, RepliesThatCarryNoUsableEquityChangeNothing) {
    start_at(utc_ms(2026, 12, 15, 10));
    bridge::Ack err = account_reply("9000");
    err.is_err = true;
    bridge::Ack no_equity = account_reply("9000");
    no_equity.fields.erase("EQUITY");
    const std::vector<bridge::Ack> replies{err, no_equity, account_reply("abc"),
                                           account_reply("9000", "1001", "QUOTE")};
    for (const auto& reply : replies) observe_account_reply(engine(), cells_, reply);
    EXPECT_EQ(*cells_.day_tracker.lock(), DayTracker{});
    EXPECT_EQ(*cells_.account_loss_state.lock(), AccountState{});
    EXPECT_FALSE(stored_state().has_value());
}

TEST_F(LossTrackingTest, TheDaysFirstEquityIsItsStartAndLaterOnesDoNotMoveIt) {
    start_at(utc_ms(2026, 12, 15, 10));
    observe("10000");
    observe("10100", "1001");
    auto row = daily_row("2026-12-15");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->start_equity, 10000.0);
    EXPECT_FALSE(row->loss_halted);
    const auto tracker = *cells_.day_tracker.lock();
    EXPECT_EQ(tracker.start_equity, 10000.0);
    EXPECT_EQ(tracker.equity, 10100.0);
}

struct DailyCase {
    const char* name;
    double limit;
    std::string start;
    std::string equity;
    bool halts;
};

TEST_F(LossTrackingTest, DailyLimitHaltsAtTheLimitWithinTheTolerance) {
    const std::vector<DailyCase> cases{
        {"exactly 3%", 3, "10000", "9700.00", true},
        {"just short", 3, "10000", "9700.01", false},
        {"no limit", 0, "10000", "5000", false},
        {"start of 0", 3, "0", "-100", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        risk::RiskLimits limits;
        limits.daily_loss_limit_pct = c.limit;
        limits.weekly_loss_limit_pct = 0;
        limits.max_loss_pct = 0;
        start_at(utc_ms(2026, 12, 15, 10), limits);
        *cells_.day_tracker.lock() = DayTracker{};
        exec("DELETE FROM daily_state");
        observe(c.start);
        observe(c.equity);
        EXPECT_EQ(cells_.day_tracker.lock()->loss_halted, c.halts);
        EXPECT_EQ(daily_row("2026-12-15")->loss_halted, c.halts);
        const auto events = risk_events();
        if (!c.halts) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, "DAILY_LOSS_LIMIT");
        EXPECT_EQ(events[0].message,
                  "Daily loss limit hit: equity 9700.00 is 3.0% below today's start 10000.00. New orders are "
                  "blocked until the next trading day.");
        observe("5000");  // a further loss the same day tells nothing more
        EXPECT_TRUE(risk_events().empty());
    }
}

TEST_F(LossTrackingTest, ADailyHaltComesBackAfterARestartUntilTheNextTradingDay) {
    risk::RiskLimits limits;
    limits.day_reset_hour = 22;
    start_at(utc_ms(2026, 12, 15, 10), limits);
    observe("10000");
    observe("9600");
    ASSERT_TRUE(cells_.day_tracker.lock()->loss_halted);

    LossCells after_restart;
    heartbeat();
    auto status = day_tracker_get(engine(), after_restart);
    ASSERT_TRUE(status.has_value()) << status.error().text();
    EXPECT_EQ(status->day, "2026-12-14");  // began at 22:00 the evening before
    EXPECT_TRUE(status->loss_halted);
    EXPECT_EQ(status->start_equity, 10000.0);

    wall_->set_ms(utc_ms(2026, 12, 15, 22));
    status = day_tracker_get(engine(), after_restart);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->day, "2026-12-15");
    EXPECT_FALSE(status->loss_halted);
    EXPECT_FALSE(status->start_equity.has_value());
}

TEST(TradingDayTest, KeysFollowTheResetHourAndTheIsoWeek) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    struct Row {
        std::int64_t at;
        std::uint32_t reset_hour;
        std::string day;
        std::string week;
        std::int64_t start;
    };
    const std::vector<Row> rows{
        {utc_ms(2026, 12, 15, 21, 59), 22, "2026-12-14", "2026-W51", utc_ms(2026, 12, 14, 22)},
        {utc_ms(2026, 12, 15, 22, 0), 22, "2026-12-15", "2026-W51", utc_ms(2026, 12, 15, 22)},
        {utc_ms(2026, 12, 15, 0, 0), 0, "2026-12-15", "2026-W51", utc_ms(2026, 12, 15)},
        {utc_ms(2021, 1, 3, 12, 0), 0, "2021-01-03", "2020-W53", utc_ms(2021, 1, 3)},
    };
    for (const auto& row : rows) {
        auto day = trading_day_at(row.at, row.reset_hour);
        ASSERT_TRUE(day.has_value());
        EXPECT_EQ(day->day, row.day);
        EXPECT_EQ(day->week, row.week);
        EXPECT_EQ(trading_day_start(row.reset_hour, row.at), row.start);
    }
}

struct MaxLossCase {
    bool trail;
    std::string equity;
    std::string message;
};

TEST_F(LossTrackingTest, MaximumLossCountsFromTheBaselineOrTheHighWaterMark) {
    const std::vector<MaxLossCase> cases{
        {false, "9000",
         "Maximum loss reached: equity 9000.00 is 10.0% below the baseline 10000.00. New orders are blocked until "
         "you acknowledge it under Risk limits."},
        {true, "10800",
         "Maximum loss reached: equity 10800.00 is 10.0% below the high-water mark 12000.00. New orders are "
         "blocked until you acknowledge it under Risk limits."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trail);
        risk::RiskLimits limits;
        limits.trail_max_loss = c.trail;
        limits.max_loss_pct = 10;
        limits.daily_loss_limit_pct = 0;
        limits.weekly_loss_limit_pct = 0;
        start_at(utc_ms(2026, 12, 15, 10), limits);
        exec("DELETE FROM account_state");
        *cells_.account_loss_state.lock() = AccountState{};
        observe("10000");
        observe("12000");
        risk_events();
        observe(c.equity);
        const auto events = risk_events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, "MAX_LOSS_LIMIT");
        EXPECT_EQ(events[0].message, c.message);
        EXPECT_TRUE(stored_state()->max_loss_halted);
        observe("100");  // halts once; recovering equity lifts nothing either
        observe("20000");
        EXPECT_TRUE(risk_events().empty());
        EXPECT_TRUE(cells_.account_loss_state.lock()->max_loss_halted);
    }
}

TEST_F(LossTrackingTest, AFirstReplyForANewAccountStartsItsStateAndStoresIt) {
    start_at(utc_ms(2026, 12, 15, 10));
    observe("10000", "2002");
    auto stored = stored_state("2002");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->baseline_equity, 10000.0);
    EXPECT_EQ(stored->hwm_equity, 10000.0);
    EXPECT_EQ(stored->week_start_equity, 10000.0);
    EXPECT_EQ(stored->week, "2026-W51");
}

TEST_F(LossTrackingTest, TheWeeklyHaltIsLiftedByTheNextWeeksFirstReply) {
    risk::RiskLimits limits;
    limits.weekly_loss_limit_pct = 5;
    limits.daily_loss_limit_pct = 0;
    limits.max_loss_pct = 0;
    start_at(utc_ms(2026, 12, 15, 10), limits);
    observe("10000");
    observe("9500");
    auto events = risk_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message,
              "Weekly loss limit reached: equity 9500.00 is 5.0% below the week's opening 10000.00. New orders "
              "are blocked until next week.");

    wall_->set_ms(utc_ms(2026, 12, 21, 10));
    observe("9000");
    events = risk_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, "WEEKLY_LOSS_LIMIT");
    EXPECT_EQ(events[0].message, "New week: the weekly loss halt is lifted.");
    const auto state = *cells_.account_loss_state.lock();
    EXPECT_FALSE(state.weekly_halted);
    EXPECT_EQ(state.week_start_equity, 9000.0);
    EXPECT_EQ(state.week, "2026-W52");
}

TEST_F(LossTrackingTest, APastPauseIsClearedByTheNextReplyAndStored) {
    start_at(utc_ms(2026, 12, 15, 10));
    observe("10000");
    {
        auto state = cells_.account_loss_state.lock();
        state->paused_until_ms = utc_ms(2026, 12, 15, 11);
        state->pause_reason = "three losses";
    }
    wall_->set_ms(utc_ms(2026, 12, 15, 11));
    observe("10000");
    auto stored = stored_state();
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->paused_until_ms.has_value());
    EXPECT_EQ(stored->pause_reason, "");
}

TEST_F(LossTrackingTest, AFailedWriteKeepsTheHaltInMemoryAndTellsNothing) {
    start_at(utc_ms(2026, 12, 15, 10));
    observe("10000");
    exec("CREATE TRIGGER no_halt BEFORE UPDATE ON daily_state BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    observe("9000");
    EXPECT_TRUE(cells_.day_tracker.lock()->loss_halted);
    for (const auto& event : risk_events()) EXPECT_NE(event.code, "DAILY_LOSS_LIMIT");
    EXPECT_EQ(log_->find(log::Level::error, "vostrel_engine::engine",
                         "failed to update daily state: database error: disk full")
                  .size(),
              1u);
}

struct SizingCase {
    const char* name;
    std::int64_t at;
    double drawdown_equity;  // against a baseline of 10000
    double default_risk;
    double max_risk;
    bool weekend_half;
    std::optional<double> drawdown;
    double multiplier;
    double sizing;
};

TEST_F(LossTrackingTest, AccountStateViewDerivesDrawdownMultiplierAndSizing) {
    const std::int64_t tuesday = utc_ms(2026, 12, 15, 10);
    const std::int64_t saturday = utc_ms(2026, 12, 19, 10);
    const std::vector<SizingCase> cases{
        {"ladder at 12.35%", tuesday, 8765.44, 0.5, 1, true, 12.35, 0.5, 0.25},
        {"weekend halves", saturday, 8765.44, 0.5, 1, true, 12.35, 0.25, 0.125},
        {"no base, no cap", tuesday, 10000, 0, 0, false, 0.0, 1, 0.5},
        {"cap below the default base", tuesday, 10000, 0, 0.3, false, 0.0, 1, 0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        risk::RiskLimits limits;
        limits.default_risk_pct = c.default_risk;
        limits.max_risk_per_trade_pct = c.max_risk;
        limits.weekend_half_size = c.weekend_half;
        start_at(c.at, limits);
        {
            auto state = cells_.account_loss_state.lock();
            *state = AccountState{};
            state->account = "1001";
            state->baseline_equity = 10000;
            state->hwm_equity = 10000;
            state->equity = c.drawdown_equity;
        }
        const auto view = account_state_get(engine(), cells_);
        EXPECT_EQ(view.drawdown_pct, c.drawdown);
        EXPECT_DOUBLE_EQ(view.risk_multiplier, c.multiplier);
        EXPECT_DOUBLE_EQ(view.sizing_risk_pct, c.sizing);
        EXPECT_DOUBLE_EQ(account_state_summary(engine(), cells_), c.sizing);
    }
}

TEST_F(LossTrackingTest, TradesTodayCountsOnlyOpeningCommandsThatWentOut) {
    start_at(utc_ms(2026, 12, 15, 10));
    const std::int64_t today = utc_ms(2026, 12, 15, 1);
    const std::int64_t yesterday = utc_ms(2026, 12, 14, 23);
    exec(
        fmt::format("INSERT INTO commands (id, source, wire, state, created_at) VALUES "
                    "('a', 'ui', 'BUY|EURUSD|0.1', 'done', {0}), ('b', 'ui', 'SELL|EURUSD|0.1', 'placed', {0}),"
                    "('c', 'ui', 'CLOSE|1', 'done', {0}), ('d', 'ui', 'BUY|EURUSD|0.1', 'rejected', {0}),"
                    "('e', 'ui', 'BUY|EURUSD|0.1', 'queued', {0}), ('f', 'ui', 'BUY|EURUSD|0.1', 'done', {1})",
                    today, yesterday));
    auto status = day_tracker_get(engine(), cells_);
    ASSERT_TRUE(status.has_value()) << status.error().text();
    EXPECT_EQ(status->trades_today, 2u);
}

}  // namespace
}  // namespace vostrel::engine
