#include "tools/ea-sim/sim_account.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vostrel::ea_sim {
namespace {

constexpr std::int64_t kNow = 1'700'000'000'000;

// EURUSD at 1.08500 / 1.08512 (12 points of spread, stop level 10 points),
// USDJPY at 150.000, a 10,000 USD account with 1:100.
class EaSimAccountTest : public ::testing::Test {
protected:
    Market market{standard_symbols(), 7, kNow};
    SimAccount account{AccountIdentity{"10001", "Sim", "MT5"}, 10000.0, 1000};

    OrderOutcome buy(double lots, std::uint32_t sl_points = 0, std::uint32_t tp_points = 0,
                     FillMode mode = {}) {
        auto outcome = account.place(market, {Side::Buy, "EURUSD", lots, sl_points, tp_points, 7, "note"}, mode, kNow);
        EXPECT_TRUE(outcome) << outcome.error().message;
        return outcome.value_or(OrderOutcome{});
    }
};

TEST_F(EaSimAccountTest, EquityFollowsTheOpenPositions) {
    const auto order = buy(1.0, 200, 400);
    EXPECT_EQ(order.state, FillState::Filled);
    EXPECT_DOUBLE_EQ(order.price, 1.08512);
    EXPECT_DOUBLE_EQ(order.sl, 1.08312);
    EXPECT_DOUBLE_EQ(order.tp, 1.08912);
    // Opening costs the spread at once: 12 points of 1 USD a point on one lot.
    EXPECT_NEAR(account.equity(market), 10000.0 - 12.0, 1e-6);
    EXPECT_NEAR(account.margin(market), 100000 * 1.08506 / 100, 1e-6);

    market.set_bid("EURUSD", 1.08700, kNow);
    EXPECT_NEAR(account.equity(market), 10000.0 + 188.0, 1e-6);
    EXPECT_DOUBLE_EQ(account.balance(), 10000.0);
}

TEST_F(EaSimAccountTest, StopsAndTargetsCloseWithTheirProfitBooked) {
    const auto stopped = buy(1.0, 200, 400);
    const auto targeted = buy(0.5, 300, 100);

    market.set_bid("EURUSD", 1.08650, kNow + 1000);  // past the 0.5 lot's target of 1.08612
    auto events = account.on_prices(market, kNow + 1000);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(account.positions().size(), 1u);
    EXPECT_EQ(account.positions()[0].ticket, stopped.ticket);

    market.set_bid("EURUSD", 1.08300, kNow + 2000);  // below the stop of 1.08312
    events = account.on_prices(market, kNow + 2000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(account.positions().empty());

    ASSERT_EQ(account.history().size(), 2u);
    const ClosedDeal& target_close = account.history()[0];
    EXPECT_EQ(target_close.position, targeted.ticket);
    EXPECT_NEAR(target_close.profit, (1.08650 - 1.08512) * 100000 * 0.5, 1e-6);
    const ClosedDeal& stop_close = account.history()[1];
    EXPECT_NEAR(stop_close.profit, (1.08300 - 1.08512) * 100000, 1e-6);
    EXPECT_TRUE(stop_close.position_closed);
    EXPECT_NEAR(account.balance(), 10000.0 + target_close.profit + stop_close.profit, 1e-6);
    EXPECT_NEAR(account.equity(market), account.balance(), 1e-9);
}

TEST_F(EaSimAccountTest, PartialAndPlacedFills) {
    const auto partial = buy(0.3, 0, 0, {FillMode::Kind::Partial, 0.5});
    EXPECT_EQ(partial.state, FillState::Partial);
    EXPECT_DOUBLE_EQ(partial.filled_lots, 0.15);
    EXPECT_DOUBLE_EQ(partial.remaining_lots, 0.15);
    EXPECT_DOUBLE_EQ(account.positions().back().lots, 0.15);

    const auto resting = buy(0.2, 200, 0, {FillMode::Kind::Placed, 1.0});
    EXPECT_EQ(resting.state, FillState::Placed);
    EXPECT_DOUBLE_EQ(resting.filled_lots, 0.0);
    EXPECT_DOUBLE_EQ(resting.remaining_lots, 0.2);
    EXPECT_EQ(resting.deal, 0);
    EXPECT_DOUBLE_EQ(resting.price, 1.08492);  // 20 points under the ask
    ASSERT_EQ(account.resting_orders().size(), 1u);

    // The limit fills once the ask comes down to it, and the position keeps the order's ticket.
    market.set_bid("EURUSD", 1.08480, kNow + 1000);
    account.on_prices(market, kNow + 1000);
    EXPECT_TRUE(account.resting_orders().empty());
    ASSERT_EQ(account.positions().size(), 2u);
    EXPECT_EQ(account.positions().back().ticket, resting.ticket);
    EXPECT_DOUBLE_EQ(account.positions().back().open_price, 1.08492);
}

TEST_F(EaSimAccountTest, RefusesWhatABrokerRefuses) {
    struct Row {
        std::string name;
        OrderRequest request;
        std::string code;
        std::string message;
    };
    const std::vector<Row> rows = {
        {"unknown symbol", {Side::Buy, "EURXXX", 0.1, 0, 0, 0, ""}, "UNKNOWN_SYMBOL", "4106 unknown symbol EURXXX"},
        {"below the minimum", {Side::Buy, "EURUSD", 0.001, 0, 0, 0, ""}, "INVALID_VOLUME", "131 invalid volume 0.001"},
        {"off the step", {Side::Buy, "EURUSD", 0.015, 0, 0, 0, ""}, "INVALID_VOLUME", "131 invalid volume 0.015"},
        {"stop inside the spread", {Side::Buy, "EURUSD", 0.1, 5, 0, 0, ""}, "STOPS_ERROR", "130 invalid stops"},
        {"a sell's stop inside the spread", {Side::Sell, "EURUSD", 0.1, 5, 0, 0, ""}, "STOPS_ERROR",
         "130 invalid stops"},
        {"more than the margin allows", {Side::Buy, "EURUSD", 10.0, 0, 0, 0, ""}, "NOT_ENOUGH_MONEY",
         "134 not enough money"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto outcome = account.place(market, row.request, {}, kNow);
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().code, row.code);
        EXPECT_EQ(outcome.error().message, row.message);
    }
    EXPECT_TRUE(account.positions().empty());
}

TEST_F(EaSimAccountTest, ModifyMovesOnlyTheGivenLevels) {
    const auto order = buy(0.1, 200, 400);
    auto changed = account.modify(market, order.ticket, 1.08400, std::nullopt);
    ASSERT_TRUE(changed) << changed.error().message;
    EXPECT_DOUBLE_EQ(account.positions()[0].sl, 1.08400);
    EXPECT_DOUBLE_EQ(account.positions()[0].tp, order.tp);

    changed = account.modify(market, order.ticket, 0.0, std::nullopt);  // stop removed
    ASSERT_TRUE(changed);
    EXPECT_DOUBLE_EQ(account.positions()[0].sl, 0.0);

    // A buy's stop above the bid, or a target within the stop level, is refused and changes nothing.
    EXPECT_EQ(account.modify(market, order.ticket, 1.09000, std::nullopt).error().code, "STOPS_ERROR");
    EXPECT_EQ(account.modify(market, order.ticket, std::nullopt, 1.08505).error().code, "STOPS_ERROR");
    EXPECT_EQ(account.modify(market, 999, 1.0, std::nullopt).error().message, "4108 unknown ticket 999");
    EXPECT_DOUBLE_EQ(account.positions()[0].sl, 0.0);
    EXPECT_DOUBLE_EQ(account.positions()[0].tp, order.tp);
}

TEST_F(EaSimAccountTest, ClosesPartlyAndAll) {
    const auto first = buy(0.5);
    buy(0.2);
    account.place(market, {Side::Sell, "USDJPY", 0.1, 0, 0, 0, ""}, {}, kNow).value();
    buy(0.1, 0, 0, {FillMode::Kind::Placed, 1.0});

    const auto part = account.close_partial(market, first.ticket, 0.2, kNow);
    ASSERT_TRUE(part) << part.error().message;
    EXPECT_DOUBLE_EQ(part->closed_lots, 0.2);
    EXPECT_DOUBLE_EQ(part->remaining_lots, 0.3);
    EXPECT_FALSE(account.history().back().position_closed);
    EXPECT_EQ(account.close_partial(market, first.ticket, 0.005, kNow).error().code, "INVALID_VOLUME");

    // A volume above the position closes all of it.
    const auto whole = account.close_partial(market, first.ticket, 1e9, kNow);
    ASSERT_TRUE(whole);
    EXPECT_DOUBLE_EQ(whole->closed_lots, 0.3);
    EXPECT_TRUE(account.history().back().position_closed);

    const auto eur = account.close_all(market, std::string("EURUSD"), CloseScope::Open, kNow);
    EXPECT_EQ(eur.closed, 1);
    EXPECT_EQ(eur.cancelled, 0);
    const auto pending = account.close_all(market, std::nullopt, CloseScope::Pending, kNow);
    EXPECT_EQ(pending.closed, 0);
    EXPECT_EQ(pending.cancelled, 1);
    const auto rest = account.close_all(market, std::nullopt, CloseScope::All, kNow);
    EXPECT_EQ(rest.closed, 1);
    EXPECT_TRUE(account.positions().empty());
    EXPECT_TRUE(account.resting_orders().empty());
}

TEST_F(EaSimAccountTest, ValuesOtherCurrenciesThroughTheFeed) {
    // USDJPY: a point is 0.001 JPY on 100,000 units, worth 100 JPY = 100/150 USD.
    const SymbolSpec& yen = *market.find("USDJPY");
    EXPECT_NEAR(*market.tick_value(yen, "USD"), 100.0 / market.quote(yen).bid, 1e-3);
    // Gold: a point is 0.01 USD on 100 ounces.
    EXPECT_NEAR(*market.tick_value(*market.find("XAUUSD"), "USD"), 1.0, 1e-12);
    // EURGBP for a USD account crosses over GBPUSD.
    EXPECT_NEAR(*market.tick_value(*market.find("EURGBP"), "USD"), market.rate("GBP", "USD").value(), 1e-12);
    EXPECT_FALSE(market.rate("EUR", "CHF"));
}

}  // namespace
}  // namespace vostrel::ea_sim
