#include "engine/risk/order_sizing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/risk/tests/pretrade_fixtures.hpp"

namespace vostrel::risk {
namespace {

using bridge::Side;
using namespace risk::testing;

struct OrderCase {
    bridge::request::Order order = testing::order(Side::Buy, 0.1, 200);
    RiskLimits limits = open_limits();
    bridge::TerminalSnapshot snapshot = eurusd_snapshot();
    std::optional<double> day_start;
    bool unattended = false;
};

void add_positions(bridge::TerminalSnapshot& snapshot, std::int64_t count) {
    for (std::int64_t t = 1; t <= count; ++t) snapshot.positions.push_back(position(t, "GBPUSD", Side::Buy, 0.1));
}

struct OrderRow {
    std::string name;
    std::function<void(OrderCase&)> setup;
    std::optional<Refusal> expected;
};

TEST(CheckOrderRisk, EachRuleRefusesWithItsCodeAndSentence) {
    const std::vector<OrderRow> rows = {
        {"all limits off", [](OrderCase&) {}, std::nullopt},
        {"daily loss reached",
         [](OrderCase& c) {
             c.day_start = 10'000.0;
             c.snapshot.equity = 9'700.0;
             c.limits.daily_loss_limit_pct = 3.0;
         },
         Refusal{"DAILY_LOSS_LIMIT", "equity 9700.00 is 3.0% below today's start 10000.00"}},
        {"daily loss just short of the limit",
         [](OrderCase& c) {
             c.day_start = 10'000.0;
             c.snapshot.equity = 9'701.0;
             c.limits.daily_loss_limit_pct = 3.0;
         },
         std::nullopt},
        {"netting account with the symbol open, any case",
         [](OrderCase& c) {
             c.snapshot.netting = true;
             c.snapshot.positions = {position(1, "eurusd", Side::Buy, 0.1)};
         },
         Refusal{"NETTING_POSITION_OPEN",
                 "this MetaTrader 5 account holds one position per symbol (netting): a new EURUSD order would change "
                 "the open position instead of opening a new trade. Close or adjust the open EURUSD position "
                 "instead"}},
        {"open positions at the limit; pending orders do not count",
         [](OrderCase& c) {
             c.limits.max_open_positions = 5;
             add_positions(c.snapshot, 5);
             c.snapshot.positions.push_back(pending_order(6, "EURUSD"));
             c.snapshot.positions.push_back(pending_order(7, "EURUSD"));
         },
         Refusal{"MAX_OPEN_POSITIONS", "5 positions open (limit 5)"}},
        {"four open and two pending under a limit of five",
         [](OrderCase& c) {
             c.limits.max_open_positions = 5;
             add_positions(c.snapshot, 4);
             c.snapshot.positions.push_back(pending_order(6, "EURUSD"));
             c.snapshot.positions.push_back(pending_order(7, "EURUSD"));
         },
         std::nullopt},
        {"positions of the symbol in mixed case",
         [](OrderCase& c) {
             c.limits.max_positions_per_symbol = 2;
             c.snapshot.positions = {position(1, "eurusd", Side::Buy, 0.1), position(2, "EURUSD", Side::Sell, 0.1)};
         },
         Refusal{"MAX_POSITIONS_PER_SYMBOL", "2 EURUSD positions open (limit 2)"}},
        {"total lots exactly at the limit",
         [](OrderCase& c) {
             c.limits.max_total_lots = 3.0;
             c.snapshot.positions = {position(1, "GBPUSD", Side::Buy, 2.5)};
             c.order.lots = 0.5;
         },
         std::nullopt},
        {"total lots over the limit",
         [](OrderCase& c) {
             c.limits.max_total_lots = 3.0;
             c.snapshot.positions = {position(1, "GBPUSD", Side::Buy, 2.5)};
             c.order.lots = 0.51;
         },
         Refusal{"MAX_TOTAL_LOTS", "3.01 lots total would exceed 3"}},
        {"below the broker minimum",
         [](OrderCase& c) {
             c.snapshot.quote->lot_min = 0.1;
             c.order.lots = 0.05;
         },
         Refusal{"LOTS_BELOW_MIN", "0.05 is below the broker minimum of 0.1"}},
        {"above the broker maximum",
         [](OrderCase& c) {
             c.snapshot.quote->lot_max = 0.5;
             c.order.lots = 1.0;
         },
         Refusal{"LOTS_ABOVE_BROKER_MAX", "1 is above the broker maximum of 0.5"}},
        {"broker limits are skipped without a quote",
         [](OrderCase& c) {
             c.snapshot.quote.reset();
             c.order.lots = 0.001;
         },
         std::nullopt},
        {"stop inside the broker's stop level",
         [](OrderCase& c) {
             c.snapshot.quote->stop_level = 30.0;
             c.order.sl_points = 20;
         },
         Refusal{"STOP_TOO_TIGHT", "a 20-point stop is inside the broker's minimum of 30 points"}},
        {"stop on the stop level but under the spread floor",
         [](OrderCase& c) {
             c.snapshot.quote->stop_level = 20.0;
             c.snapshot.quote->spread = 12.0;
             c.limits.min_stop_spreads = 2.0;
             c.order.sl_points = 20;
         },
         Refusal{"STOP_TOO_TIGHT", "a 20-point stop is less than 2 spreads (spread 12 points now, floor 24 points)"}},
        {"stop on the spread floor",
         [](OrderCase& c) {
             c.snapshot.quote->spread = 12.0;
             c.limits.min_stop_spreads = 2.0;
             c.order.sl_points = 24;
         },
         std::nullopt},
        {"margin over its cap",
         [](OrderCase& c) {
             c.limits.max_margin_pct = 25.0;
             c.snapshot.margin = 2'000.0;
             c.order.lots = 1.0;
         },
         Refusal{"MARGIN_CAP", "used margin would be 30% of equity (2000.00 now + 1000.00 for this order), limit 25%"}},
        {"unknown margin refuses an unattended order",
         [](OrderCase& c) {
             c.limits.max_margin_pct = 30.0;
             c.snapshot.margin.reset();
             c.unattended = true;
         },
         Refusal{"MARGIN_UNKNOWN",
                 "the margin cap (30% of equity) can't be checked: MetaTrader didn't report the margin in use; update "
                 "Corvale from the app (2.24 or newer reports it). Unattended orders wait until it can"}},
        {"unknown margin lets an attended order pass",
         [](OrderCase& c) {
             c.limits.max_margin_pct = 30.0;
             c.snapshot.margin.reset();
         },
         std::nullopt},
        {"notional over its cap",
         [](OrderCase& c) {
             c.limits.max_notional_x = 5.0;
             c.order.lots = 1.0;
         },
         Refusal{"NOTIONAL_CAP", "open positions would total 11.0× equity (110000), limit 5×"}},
        {"unknown notional refuses an unattended order",
         [](OrderCase& c) {
             c.limits.max_notional_x = 5.0;
             c.snapshot.bid.reset();
             c.snapshot.ask.reset();
             c.unattended = true;
         },
         Refusal{"NOTIONAL_UNKNOWN",
                 "the notional cap (5× equity) can't be checked: there's no live price for EURUSD. Unattended orders "
                 "wait until it can"}},
        {"risk cap needs a stop",
         [](OrderCase& c) {
             c.limits.max_risk_per_trade_pct = 1.0;
             c.order.sl_points = 0;
         },
         Refusal{"STOP_LOSS_REQUIRED", "a stop loss is needed to cap risk per trade"}},
        {"risk cap without tick value",
         [](OrderCase& c) {
             c.limits.max_risk_per_trade_pct = 1.0;
             c.snapshot.quote->tick_value = 0.0;
         },
         Refusal{"SYMBOL_SPEC_UNAVAILABLE", "the terminal did not report tick value; update the Corvale EA to v2.20+"}},
        {"risk over the per-trade cap",
         [](OrderCase& c) {
             c.limits.max_risk_per_trade_pct = 1.0;
             c.order.lots = 1.0;
         },
         Refusal{"RISK_PER_TRADE", "stop loss risks 200.00 (2.00% of equity), limit is 1%"}},
        {"risk exactly at the per-trade cap",
         [](OrderCase& c) {
             c.limits.max_risk_per_trade_pct = 1.0;
             c.order.lots = 0.5;
         },
         std::nullopt},
        {"equity unknown makes the risk infinite",
         [](OrderCase& c) {
             c.limits.max_risk_per_trade_pct = 1.0;
             c.limits.max_margin_pct = 30.0;
             c.snapshot.equity = 0.0;
         },
         Refusal{"RISK_PER_TRADE", "stop loss risks 20.00 (inf% of equity), limit is 1%"}},
    };
    for (const auto& row : rows) {
        OrderCase c;
        row.setup(c);
        EXPECT_EQ(check_order_risk(c.order, c.limits, c.day_start, c.snapshot, c.unattended), row.expected)
            << row.name;
    }
}

TEST(CheckOrderRisk, TheFirstFailingRuleWinsAndOtherRequestsPass) {
    RiskLimits limits = open_limits();
    limits.max_open_positions = 1;
    limits.max_total_lots = 0.1;
    limits.max_risk_per_trade_pct = 0.01;
    auto snapshot = eurusd_snapshot();
    snapshot.positions = {position(1, "GBPUSD", Side::Buy, 1.0)};

    const auto refusal = check_order_risk(order(Side::Buy, 1.0, 0), limits, std::nullopt, snapshot, false);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->code, "MAX_OPEN_POSITIONS");

    const bridge::EaRequest modify = bridge::request::Modify{1, 1.05, std::nullopt};
    EXPECT_EQ(check_order_risk(modify, limits, std::nullopt, snapshot, true), std::nullopt);
}

struct SizingRow {
    std::string name;
    double equity;
    double risk_pct;
    std::uint32_t stop_points;
    std::function<void(bridge::SnapshotQuote&)> setup;
    Result<double> expected;
};

// One point of one lot is worth 1, so raw lots = risk_pct × equity / 100 / stop.
bridge::SnapshotQuote unit_quote() {
    bridge::SnapshotQuote quote = eurusd_quote();
    quote.point = 1.0;
    quote.tick_size = 1.0;
    quote.tick_value = 1.0;
    return quote;
}

TEST(SizeLotsByRisk, HandComputedSizesAndRefusals) {
    const auto nothing = [](bridge::SnapshotQuote&) {};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<SizingRow> rows = {
        {"plain size", 10'000.0, 1.0, 200, nothing, 0.5},
        {"a hair under whole steps rounds up", 100.0, 0.12999999999999998, 1, nothing, 0.13},
        {"partial steps round down", 100.0, 0.1299, 1, nothing, 0.12},
        {"half-lot steps", 100.0, 1.74, 1, [](auto& q) { q.lot_step = 0.5; }, 1.5},
        {"no step falls back to 0.01", 100.0, 0.257, 1, [](auto& q) { q.lot_step = 0.0; }, 0.25},
        {"capped at the broker maximum", 100.0, 5.0, 1, [](auto& q) { q.lot_max = 2.0; }, 2.0},
        {"no stop", 10'000.0, 1.0, 0, nothing, fail("a stop loss is needed to size by risk")},
        {"no risk", 10'000.0, 0.0, 200, nothing, fail("risk % and equity must be positive")},
        {"risk not a number", 10'000.0, nan, 200, nothing, fail("risk % and equity must be positive")},
        {"no equity", 0.0, 1.0, 200, nothing, fail("risk % and equity must be positive")},
        {"no tick value", 10'000.0, 1.0, 200, [](auto& q) { q.tick_value = 0.0; },
         fail("the terminal did not report tick value")},
        {"below the broker minimum", 100.0, 0.05, 1, [](auto& q) { q.lot_min = 0.1; },
         fail("0.05% risk with a 1-point stop is 0.050 lots, below the broker minimum of 0.1 (0.1 lot would risk "
              "0.10 in account currency, 0.1% of equity)")},
    };
    for (const auto& row : rows) {
        bridge::SnapshotQuote quote = unit_quote();
        row.setup(quote);
        const auto sized = size_lots_by_risk(quote, row.equity, row.risk_pct, row.stop_points);
        ASSERT_EQ(sized.has_value(), row.expected.has_value()) << row.name;
        if (sized) {
            EXPECT_DOUBLE_EQ(*sized, *row.expected) << row.name;
        } else {
            EXPECT_EQ(sized.error().message, row.expected.error().message) << row.name;
        }
    }
}

TEST(CheckMarginNotional, ListsTheCapsThatCannotBeMeasuredMarginFirst) {
    auto blind = eurusd_snapshot();
    blind.margin.reset();
    blind.bid.reset();
    blind.ask.reset();
    const bridge::EaRequest buy = order(Side::Buy, 0.1, 200);

    const auto both = check_margin_notional(buy, 0.1, 30.0, 5.0, blind);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].code, "MARGIN_UNKNOWN");
    EXPECT_EQ(both[0].label, "Margin cap");
    EXPECT_EQ(both[0].sentence,
              "MetaTrader didn't report the margin in use; update Corvale from the app (2.24 or newer reports it)");
    EXPECT_EQ(both[1], (UncheckedCap{"NOTIONAL_UNKNOWN", "Notional cap", "there's no live price for EURUSD"}));

    EXPECT_TRUE(check_margin_notional(buy, 0.1, 0.0, 0.0, blind).empty());
    EXPECT_TRUE(check_margin_notional(buy, 0.1, 30.0, 5.0, eurusd_snapshot()).empty());
    const bridge::EaRequest close = bridge::request::ClosePartial{1, 0.1};
    EXPECT_TRUE(check_margin_notional(close, 0.1, 30.0, 5.0, blind).empty());
}

}  // namespace
}  // namespace vostrel::risk
