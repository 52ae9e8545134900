#include "engine/risk/pretrade.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/tests/engine_test_support.hpp"
#include "engine/risk/tests/pretrade_fixtures.hpp"

namespace vostrel::risk {
namespace {

using bridge::Side;
using engine::InFlightClass;
using engine::InFlightOrder;
using namespace risk::testing;

InFlightOrder sent(std::string side, double lots, std::string symbol, std::optional<std::int64_t> ticket = {}) {
    InFlightOrder order;
    order.id = "c" + std::to_string(lots);
    order.side = std::move(side);
    order.lots = lots;
    order.symbol = std::move(symbol);
    order.ticket = ticket;
    order.stop_points = 200;
    return order;
}

TEST(MergeInFlightOrders, AddsOnlyWhatTheTerminalDoesNotListYet) {
    auto snapshot = eurusd_snapshot();
    snapshot.positions = {position(10, "EURUSD", Side::Buy, 0.1, 20.0), pending_order(11, "EURUSD")};
    auto other_account = sent("BUY", 0.1, "EURUSD");
    other_account.account = "2002";
    auto same_account = sent("BUY", 0.2, "GBPUSD");
    same_account.account = "1001";

    const auto merged = merge_in_flight_orders(
        snapshot,
        {sent("BUY", 0.3, "EURUSD", 10), sent("SELL", 0.4, "EURUSD", 11), other_account, same_account,
         sent("sell", 0.5, "GBPUSD")},
        std::nullopt);

    ASSERT_EQ(merged.added.size(), 3u);
    const auto& rows = merged.snapshot.positions;
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2].ticket, 11);  // only a pending order so far
    EXPECT_EQ(rows[2].side, Side::Sell);
    EXPECT_EQ(rows[3].ticket, -1);
    EXPECT_EQ(rows[3].symbol, "GBPUSD");
    EXPECT_EQ(rows[4].ticket, -2);
    EXPECT_EQ(rows[4].type, "BUY");  // only an exact "SELL" sells
    for (std::size_t i = 2; i < rows.size(); ++i) EXPECT_TRUE(rows[i].is_market);
}

TEST(MergeInFlightOrders, ValuesAddedOrdersFromTheirEstimateElseTheQuote) {
    auto snapshot = eurusd_snapshot();
    snapshot.margin = 500.0;
    auto estimated = sent("BUY", 0.1, "GBPUSD");
    estimated.risk = 33.0;
    estimated.margin = 120.0;
    estimated.notional = 12'000.0;
    estimated.base = "GBP";
    estimated.profit = "USD";
    estimated.calc = "FOREX";
    const auto quoted = sent("SELL", 0.2, "eurusd");  // the snapshot's symbol in another case
    auto done = sent("BUY", 0.3, "EURUSD");
    done.kind = InFlightClass::DoneRecently;

    const auto merged = merge_in_flight_orders(snapshot, {estimated, quoted, done}, std::nullopt);
    const auto& rows = merged.snapshot.positions;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].risk, 33.0);
    EXPECT_EQ(rows[0].notional, 12'000.0);
    EXPECT_EQ(rows[0].base_ccy, "GBP");
    EXPECT_EQ(rows[0].risk_status, bridge::RiskStatus::Ok);
    // 200 points of 0.2 lots at 1 per point of a lot; 1.1 × 0.2 lots / 0.00001.
    EXPECT_DOUBLE_EQ(*rows[1].risk, 40.0);
    EXPECT_DOUBLE_EQ(*rows[1].notional, 22'000.0);
    EXPECT_EQ(rows[1].base_ccy, "EUR");
    EXPECT_EQ(rows[1].calc, "FOREX");
    // Margin in use: 500 + 120 + 200; the finished order already shows in it.
    EXPECT_DOUBLE_EQ(*merged.snapshot.margin, 820.0);

    auto no_margin = sent("BUY", 0.1, "USDJPY");
    no_margin.risk = 5.0;
    const auto blind = merge_in_flight_orders(snapshot, {no_margin}, std::nullopt);
    EXPECT_EQ(blind.snapshot.margin, std::nullopt);
    EXPECT_EQ(blind.snapshot.positions[0].notional, std::nullopt);

    auto unquoted = snapshot;
    unquoted.quote.reset();
    const auto unknown = merge_in_flight_orders(unquoted, {quoted}, std::nullopt).snapshot.positions[0];
    EXPECT_EQ(unknown.risk, std::nullopt);
    EXPECT_EQ(unknown.risk_status, bridge::RiskStatus::Invalid);
}

TEST(MergeInFlightOrders, OrdersOfTheCapJoinItsTickets) {
    auto mine = sent("BUY", 0.1, "EURUSD");
    mine.cap = "Alpha";
    auto mine_with_ticket = sent("BUY", 0.1, "EURUSD", 42);
    mine_with_ticket.cap = "Alpha";
    auto theirs = sent("BUY", 0.1, "EURUSD");
    theirs.cap = "Beta";
    const LimitedLiveCap cap{"Alpha", {42}, 1.0, 3};

    const auto merged = merge_in_flight_orders(eurusd_snapshot(), {mine, theirs, mine, mine_with_ticket}, cap);
    ASSERT_TRUE(merged.cap);
    EXPECT_EQ(merged.cap->tickets, (std::vector<std::int64_t>{42, -1, -3}));
    EXPECT_EQ(count_cap_positions(merged.snapshot.positions, *merged.cap), 3u);
    EXPECT_EQ(merge_in_flight_orders(eurusd_snapshot(), {mine}, std::nullopt).cap, std::nullopt);
}

TEST(InFlightNote, NamesThreeOrdersAndCountsTheRest) {
    EXPECT_EQ(in_flight_note({}), "");
    EXPECT_EQ(in_flight_note({sent("BUY", 0.1, "EURUSD")}),
              " (counting 1 order(s) sent moments ago that MetaTrader hasn't listed yet: BUY 0.1 EURUSD)");
    EXPECT_EQ(in_flight_note({sent("BUY", 0.1, "EURUSD"), sent("SELL", 0.25, "GBPUSD"), sent("BUY", 1, "USDJPY"),
                              sent("SELL", 2, "EURUSD")}),
              " (counting 4 order(s) sent moments ago that MetaTrader hasn't listed yet: BUY 0.1 EURUSD, SELL 0.25 "
              "GBPUSD, BUY 1 USDJPY and 1 more)");
}

TEST(CountCapPositions, CountsOpenPositionsWithTheCapsTickets) {
    const std::vector<bridge::SnapshotRow> rows = {position(1, "EURUSD", Side::Buy, 0.1),
                                                   position(2, "EURUSD", Side::Buy, 0.1), pending_order(3, "EURUSD")};
    EXPECT_EQ(count_cap_positions(rows, LimitedLiveCap{"Alpha", {1, 3, 9}, 1.0, 0}), 1u);
}

TEST(UnattendedSource, OnlyAutoInAnyCase) {
    for (const char* source : {"auto", "Auto", "AUTO"}) EXPECT_TRUE(is_unattended_source(source)) << source;
    for (const char* source : {"manual", "preview", "autos", ""}) EXPECT_FALSE(is_unattended_source(source)) << source;
}

class PretradeTest : public engine::testing::EngineTest {
protected:
    void SetUp() override { start(); }

    std::optional<Refusal> check(const bridge::request::Order& order, const bridge::TerminalSnapshot& snapshot,
                                 const std::optional<RecentOrders>& recent = std::nullopt,
                                 const std::optional<LimitedLiveCap>& cap = std::nullopt) {
        return run_pretrade_checks_on(engine(), order, limits, std::nullopt, snapshot, recent, cap,
                                      engine::testing::kStartMs);
    }

    RiskLimits limits = open_limits();
};

struct CapRow {
    std::string name;
    std::function<void(bridge::request::Order&, bridge::TerminalSnapshot&, LimitedLiveCap&)> setup;
    std::optional<Refusal> expected;
};

TEST_F(PretradeTest, StrategyCapsInTheirOrder) {
    const std::vector<CapRow> rows = {
        {"within the caps", [](auto&, auto&, auto&) {}, std::nullopt},
        {"no risk cap set", [](auto&, auto&, auto& c) { c.risk_pct = 0.0; },
         Refusal{"STRATEGY_RISK_CAP", "Alpha is in Limited live without a risk cap; set one before it trades"}},
        {"no stop", [](auto& o, auto&, auto&) { o.sl_points = 0; },
         Refusal{"STRATEGY_RISK_CAP",
                 "Alpha is in Limited live: an order needs a stop to be measured against its cap"}},
        {"no quote", [](auto&, auto& s, auto&) { s.quote.reset(); },
         Refusal{"STRATEGY_RISK_CAP",
                 "Alpha is in Limited live and this order's risk can't be measured (no tick value from MetaTrader)"}},
        {"risk over the cap", [](auto& o, auto&, auto&) { o.lots = 0.6; },
         Refusal{"STRATEGY_RISK_CAP",
                 "Alpha is in Limited live: this order risks 1.20% of equity to its stop, its cap is 1%"}},
        {"no equity", [](auto&, auto& s, auto&) { s.equity = 0.0; },
         Refusal{"STRATEGY_RISK_CAP",
                 "Alpha is in Limited live: this order risks inf% of equity to its stop, its cap is 1%"}},
        {"as many open as allowed",
         [](auto&, auto& s, auto&) {
             s.positions = {position(1, "EURUSD", Side::Buy, 0.1), position(2, "GBPUSD", Side::Buy, 0.1)};
         },
         Refusal{"STRATEGY_MAX_OPEN", "Alpha is in Limited live with at most 2 position(s) open; 2 are open"}},
        {"one open of two",
         [](auto&, auto& s, auto&) {
             s.positions = {position(1, "EURUSD", Side::Buy, 0.1), position(7, "GBPUSD", Side::Buy, 0.1)};
         },
         std::nullopt},
    };
    for (const auto& row : rows) {
        auto order = testing::order(Side::Buy, 0.5, 200);  // risks 100 of 10,000
        auto snapshot = eurusd_snapshot();
        LimitedLiveCap cap{"Alpha", {1, 2}, 1.0, 2};
        row.setup(order, snapshot, cap);
        EXPECT_EQ(check(order, snapshot, std::nullopt, cap), row.expected) << row.name;
    }
}

TEST_F(PretradeTest, CapacityRefusalsOfUnattendedOrdersNameTheOrdersCounted) {
    limits.max_open_positions = 2;
    limits.max_risk_per_trade_pct = 0.1;
    const auto snapshot = eurusd_snapshot();
    const RecentOrders recent = std::vector{sent("BUY", 0.1, "EURUSD"), sent("SELL", 0.2, "GBPUSD")};
    const auto buy = order(Side::Buy, 0.01, 200);

    EXPECT_EQ(check(buy, snapshot, recent),
              (Refusal{"MAX_OPEN_POSITIONS", "2 positions open (limit 2) (counting 2 order(s) sent moments ago that "
                                             "MetaTrader hasn't listed yet: BUY 0.1 EURUSD, SELL 0.2 GBPUSD)"}));
    // An attended order counts nothing.
    EXPECT_EQ(check(buy, snapshot), std::nullopt);
    // Nothing added: no note.
    limits.max_open_positions = 1;
    auto listed = snapshot;
    listed.positions = {position(5, "EURUSD", Side::Buy, 0.1)};
    const RecentOrders already_listed = std::vector{sent("BUY", 0.1, "EURUSD", 5)};
    EXPECT_EQ(check(buy, listed, already_listed), (Refusal{"MAX_OPEN_POSITIONS", "1 positions open (limit 1)"}));
    // A refusal that is not about room keeps its sentence.
    limits.max_open_positions = 0;
    EXPECT_EQ(check(order(Side::Buy, 1.0, 200), snapshot, recent),
              (Refusal{"RISK_PER_TRADE", "stop loss risks 200.00 (2.00% of equity), limit is 0.1%"}));
}

TEST_F(PretradeTest, RecentOrdersOfTheCapCountTowardItsOpenLimit) {
    auto mine = sent("BUY", 0.1, "EURUSD");
    mine.cap = "Alpha";
    const RecentOrders recent = std::vector{mine, mine};
    EXPECT_EQ(check(order(Side::Buy, 0.1, 200), eurusd_snapshot(), recent, LimitedLiveCap{"Alpha", {}, 1.0, 2}),
              (Refusal{"STRATEGY_MAX_OPEN",
                       "Alpha is in Limited live with at most 2 position(s) open; 2 are open (counting 2 order(s) sent "
                       "moments ago that MetaTrader hasn't listed yet: BUY 0.1 EURUSD, BUY 0.1 EURUSD)"}));
}

TEST_F(PretradeTest, AnUnreadableOrderLogHoldsUnattendedOrders) {
    const RecentOrders unreadable = std::unexpected(Error("database error: disk I/O error"));
    EXPECT_EQ(check(order(Side::Buy, 0.1, 200), eurusd_snapshot(), unreadable),
              (Refusal{"PRETRADE_CHECK_FAILED", "the orders sent moments ago couldn't be read from the order log "
                                                "(database error: disk I/O error), so an unattended order waits"}));
}

TEST_F(PretradeTest, StopRiskLimitsNeedTheTerminalsMeasurementOfTheOrder) {
    limits.max_open_risk_pct = 2.0;
    auto snapshot = eurusd_snapshot();
    const auto buy = order(Side::Buy, 0.1, 200);
    EXPECT_EQ(check(buy, snapshot),
              (Refusal{"RISK_DATA_UNKNOWN", "BUY 0.10 EURUSD: estimated decline to current stops can't be measured: "
                                            "the new EURUSD order was not measured by the terminal"}));
    snapshot.order_check = measured(Side::Buy, 0.1, 20.0);
    EXPECT_EQ(check(buy, snapshot), std::nullopt);
    snapshot.order_check = measured(Side::Buy, 0.1, 250.0);
    EXPECT_EQ(check(buy, snapshot),
              (Refusal{"OPEN_RISK_CAP", "BUY 0.10 EURUSD: estimated decline to current stops would be 2.50% of equity "
                                        "(250.00), limit 2%"}));
}

TEST_F(PretradeTest, ReadsTheOrderLogOnlyForUnattendedOrders) {
    limits.max_open_positions = 1;
    const auto buy = order(Side::Buy, 0.1, 200);
    exec("INSERT INTO commands (id, source, wire, state, created_at) VALUES ('q1', 'auto', "
         "'BUY|EURUSD|0.5|200|0|0|vq-q1', 'queued', 1700000000000)");
    const auto now = engine::testing::kStartMs;

    EXPECT_EQ(run_pretrade_checks(engine(), buy, limits, std::nullopt, eurusd_snapshot(), "manual", std::nullopt, now),
              std::nullopt);
    EXPECT_EQ(run_pretrade_checks(engine(), buy, limits, std::nullopt, eurusd_snapshot(), "Auto", std::nullopt, now),
              (Refusal{"MAX_OPEN_POSITIONS", "1 positions open (limit 1) (counting 1 order(s) sent moments ago that "
                                             "MetaTrader hasn't listed yet: BUY 0.5 EURUSD)"}));

    exec("ALTER TABLE commands RENAME TO commands_gone");
    EXPECT_EQ(run_pretrade_checks(engine(), buy, limits, std::nullopt, eurusd_snapshot(), "manual", std::nullopt, now),
              std::nullopt);
    const auto refused =
        run_pretrade_checks(engine(), buy, limits, std::nullopt, eurusd_snapshot(), "AUTO", std::nullopt, now);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, "PRETRADE_CHECK_FAILED");
    EXPECT_TRUE(refused->sentence.starts_with("the orders sent moments ago couldn't be read from the order log ("))
        << refused->sentence;

    const bridge::EaRequest close = bridge::request::CloseAll{};
    EXPECT_EQ(run_pretrade_checks(engine(), close, limits, std::nullopt, eurusd_snapshot(), "auto", std::nullopt, now),
              std::nullopt);
}

TEST_F(PretradeTest, TheSnapshotMustComeFromTheBoundAccount) {
    auto snapshot = eurusd_snapshot();
    snapshot.account = "111";
    EXPECT_EQ(require_account(engine(), snapshot),
              (Refusal{"PRETRADE_CHECK_FAILED",
                       "the snapshot came from account 111 but orders go to no account yet; nothing was sent"}));
    *engine().account_slot.lock() = "222";
    EXPECT_EQ(require_account(engine(), snapshot),
              (Refusal{"PRETRADE_CHECK_FAILED",
                       "the snapshot came from account 111 but orders go to 222; nothing was sent"}));
    snapshot.account = "222";
    EXPECT_EQ(require_account(engine(), snapshot), std::nullopt);
}

}  // namespace
}  // namespace vostrel::risk
