#include "engine/risk/order_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/risk/tests/risk_test_support.hpp"

namespace vostrel::risk {
namespace {

using testing::utc_ms;
namespace req = bridge::request;

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();
// A Friday noon, UTC.
const std::int64_t now = utc_ms(2024, 3, 8, 12);

req::Order passing_order() {
    req::Order order;
    order.symbol = "EURUSD";
    order.lots = 0.5;
    order.sl_points = 100;
    return order;
}

// Everything a check reads, starting from an order that passes.
struct Inputs {
    bridge::EaRequest request = passing_order();
    RiskLimits limits;
    DayView day;
    AccountView account;
    std::vector<Blackout> blackouts;

    req::Order& order() { return std::get<req::Order>(request); }
};

std::optional<Refusal> run(const Inputs& in) {
    return check_order_limits(in.request, in.limits, in.day, in.account, in.blackouts, now);
}

struct Row {
    std::string name;
    std::function<void(Inputs&)> arrange;
    std::optional<Refusal> expected;
};

void check_rows(const std::vector<Row>& rows) {
    for (const auto& row : rows) {
        Inputs in;
        row.arrange(in);
        EXPECT_EQ(run(in), row.expected) << row.name;
    }
}

Refusal refused(std::string code, std::string message) { return {std::move(code), std::move(message)}; }

class OrderChecks : public testing::ZoneFixture {};

TEST_F(OrderChecks, HaltsAndPauseComeFirstInTheirOrder) {
    check_rows({
        {"a plain order passes", [](Inputs&) {}, std::nullopt},
        {"halt before an empty symbol",
         [](Inputs& in) {
             in.limits.trading_halted = true;
             in.order().symbol = "";
         },
         refused("TRADING_HALTED", "trading is halted")},
        {"daily before maximum loss",
         [](Inputs& in) {
             in.day.loss_halted = true;
             in.account.max_loss_halted = true;
         },
         refused("DAILY_LOSS_LIMIT", "daily loss limit reached; new orders stop until the next trading day")},
        {"maximum loss before weekly",
         [](Inputs& in) {
             in.account.max_loss_halted = true;
             in.account.weekly_halted = true;
         },
         refused("MAX_LOSS_LIMIT", "maximum loss reached; acknowledge it under Risk limits before trading again")},
        {"weekly before pause",
         [](Inputs& in) {
             in.account.weekly_halted = true;
             in.account.paused_until_ms = now + 1;
         },
         refused("WEEKLY_LOSS_LIMIT", "weekly loss limit reached; new orders stop until next week")},
        {"pause without a reason",
         [](Inputs& in) { in.account.paused_until_ms = utc_ms(2024, 3, 8, 14, 5); },
         refused("LOSS_STREAK_PAUSE", "paused after a run of losing trades; new orders resume Fri 14:05")},
        {"pause with its reason, before the order's own faults",
         [](Inputs& in) {
             in.account.paused_until_ms = utc_ms(2024, 3, 11, 9);
             in.account.pause_reason = "3 losses in a row";
             in.order().lots = 0.0;
         },
         refused("LOSS_STREAK_PAUSE", "paused after 3 losses in a row; new orders resume Mon 09:00")},
        {"a pause that ended a millisecond ago", [](Inputs& in) { in.account.paused_until_ms = now - 1; },
         std::nullopt},
        {"a pause ending now has ended", [](Inputs& in) { in.account.paused_until_ms = now; }, std::nullopt},
        {"a pause reason without an end never refuses", [](Inputs& in) { in.account.pause_reason = "x"; },
         std::nullopt},
    });
}

TEST_F(OrderChecks, TheOrdersOwnRules) {
    check_rows({
        {"blank symbol", [](Inputs& in) { in.order().symbol = "   "; }, refused("SYMBOL_REQUIRED", "symbol is empty")},
        {"symbol of separators only", [](Inputs& in) { in.order().symbol = " |@\"\t| "; },
         refused("SYMBOL_REQUIRED", "symbol is empty")},
        {"symbol before lots",
         [](Inputs& in) {
             in.order().symbol = "";
             in.order().lots = 0.0;
         },
         refused("SYMBOL_REQUIRED", "symbol is empty")},
        {"zero lots", [](Inputs& in) { in.order().lots = 0.0; }, refused("INVALID_LOTS", "lot size must be > 0")},
        {"negative lots", [](Inputs& in) { in.order().lots = -1.0; }, refused("INVALID_LOTS", "lot size must be > 0")},
        {"lots not a number", [](Inputs& in) { in.order().lots = not_a_number; },
         refused("INVALID_LOTS", "lot size must be > 0")},
        {"lots within the tolerance", [](Inputs& in) { in.order().lots = 1.0000000005; }, std::nullopt},
        {"lots above the limit", [](Inputs& in) { in.order().lots = 1.01; },
         refused("LOTS_ABOVE_LIMIT", "1.01 lots is above the 1 lot limit")},
        {"fractional limit in shortest form",
         [](Inputs& in) {
             in.limits.max_lots = 0.25;
             in.order().lots = 2.0;
         },
         refused("LOTS_ABOVE_LIMIT", "2 lots is above the 0.25 lot limit")},
        {"lots before the stop",
         [](Inputs& in) {
             in.order().lots = 5.0;
             in.order().sl_points = 0;
         },
         refused("LOTS_ABOVE_LIMIT", "5 lots is above the 1 lot limit")},
        {"no stop loss", [](Inputs& in) { in.order().sl_points = 0; },
         refused("STOP_LOSS_REQUIRED", "orders must have a stop loss")},
        {"no stop loss allowed",
         [](Inputs& in) {
             in.order().sl_points = 0;
             in.limits.require_stop_loss = false;
         },
         std::nullopt},
        {"count at the cap", [](Inputs& in) { in.day.trades_today = 10; },
         refused("MAX_TRADES_PER_DAY", "10 orders already today (limit 10)")},
        {"count below the cap", [](Inputs& in) { in.day.trades_today = 9; }, std::nullopt},
        {"no cap on the count",
         [](Inputs& in) {
             in.limits.max_trades_per_day = 0;
             in.day.trades_today = 500;
         },
         std::nullopt},
    });
}

TEST_F(OrderChecks, SessionsAndBlackouts) {
    const Blackout nfp{1, now - 60'000, utc_ms(2024, 3, 8, 12, 30), {"USD"}, "US payrolls", "manual"};
    const Blackout later_start{2, now - 30'000, utc_ms(2024, 3, 8, 13), {}, "", "calendar"};
    const Blackout gbp_only{3, now - 60'000, now + 60'000, {"GBP"}, "BoE", "manual"};
    const Blackout not_yet{4, now + 1, now + 60'000, {}, "later", "manual"};
    check_rows({
        {"outside every session",
         [](Inputs& in) { in.limits.sessions = {{{5}, "13:00", "17:00"}, {{1}, "09:00", "17:00"}}; },
         refused("OUTSIDE_SESSION", "outside your trading sessions")},
        {"inside the second session",
         [](Inputs& in) { in.limits.sessions = {{{1}, "09:00", "17:00"}, {{5}, "11:00", "13:00"}}; }, std::nullopt},
        {"Thursday's overnight window is shut at Friday noon",
         [](Inputs& in) { in.limits.sessions = {{{4}, "22:00", "02:00"}}; },
         refused("OUTSIDE_SESSION", "outside your trading sessions")},
        {"sessions before blackouts",
         [&](Inputs& in) {
             in.limits.sessions = {{{1}, "09:00", "17:00"}};
             in.blackouts = {later_start};
         },
         refused("OUTSIDE_SESSION", "outside your trading sessions")},
        {"first applying blackout names reason and end",
         [&](Inputs& in) { in.blackouts = {gbp_only, nfp, later_start}; },
         refused("NEWS_BLACKOUT", "US payrolls (until 12:30)")},
        {"an empty reason reads as news blackout", [&](Inputs& in) { in.blackouts = {later_start}; },
         refused("NEWS_BLACKOUT", "news blackout (until 13:00)")},
        {"symbol is upper-cased before matching",
         [&](Inputs& in) {
             in.order().symbol = "usdjpy";
             in.blackouts = {nfp};
         },
         refused("NEWS_BLACKOUT", "US payrolls (until 12:30)")},
        {"other symbols and future windows pass", [&](Inputs& in) { in.blackouts = {gbp_only, not_yet}; },
         std::nullopt},
    });
}

TEST_F(OrderChecks, StopChangesMeetOnlyTheLevelRulesAndOtherRequestsPass) {
    const Blackout everything{1, now - 1, now + 1, {}, "all", "manual"};
    auto halted_everywhere = [&](Inputs& in) {
        in.limits.trading_halted = true;
        in.day.loss_halted = true;
        in.blackouts = {everything};
    };
    check_rows({
        {"stop removed", [](Inputs& in) { in.request = req::Modify{7, 0.0, std::nullopt}; },
         refused("STOP_LOSS_REQUIRED", "removing the stop loss is not allowed")},
        {"stop removed when allowed",
         [](Inputs& in) {
             in.request = req::Modify{7, 0.0, std::nullopt};
             in.limits.require_stop_loss = false;
         },
         std::nullopt},
        {"no new stop given", [](Inputs& in) { in.request = req::Modify{7, std::nullopt, 1.2}; }, std::nullopt},
        {"negative target", [](Inputs& in) { in.request = req::Modify{7, 1.1, -1.0}; },
         refused("INVALID_LEVEL", "a stop or target must be a price of 0 or more")},
        {"stop not a number", [](Inputs& in) { in.request = req::Modify{7, not_a_number, std::nullopt}; },
         refused("INVALID_LEVEL", "a stop or target must be a price of 0 or more")},
        {"stop change while halted and blacked out",
         [&](Inputs& in) {
             halted_everywhere(in);
             in.request = req::Modify{7, 1.1, std::nullopt};
         },
         std::nullopt},
        {"close all while halted",
         [&](Inputs& in) {
             halted_everywhere(in);
             in.request = req::CloseAll{};
         },
         std::nullopt},
        {"partial close while halted",
         [&](Inputs& in) {
             halted_everywhere(in);
             in.request = req::ClosePartial{7, 0.1};
         },
         std::nullopt},
    });
}

TEST(Refusals, OneLineText) {
    EXPECT_EQ(refusal_text(make_refusal("TRADING_HALTED", "trading is halted")), "TRADING_HALTED: trading is halted");
}

}  // namespace
}  // namespace vostrel::risk
