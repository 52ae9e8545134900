#include "engine/risk/risk_caps.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/risk/tests/pretrade_fixtures.hpp"

namespace vostrel::risk {
namespace {

using bridge::Side;
using namespace risk::testing;

constexpr std::int64_t kNow = 1'700'000'000'000;

// A BUY 0.10 EURUSD order judged on the snapshot, as the pipeline does.
std::optional<Refusal> judge_order(const bridge::TerminalSnapshot& snapshot, const RiskLimits& limits) {
    const BookRisk before = value_open_positions(snapshot, kNow);
    const BookRisk after = add_order_measurement(before, snapshot, Side::Buy, 0.1);
    return check_open_risk_caps(before, after, limits, "BUY 0.10 EURUSD");
}

struct CapRow {
    std::string name;
    std::function<void(bridge::TerminalSnapshot&, RiskLimits&)> setup;
    std::optional<Refusal> expected;
};

void open_cap(RiskLimits& limits, double pct) { limits.max_open_risk_pct = pct; }
void currency_cap(RiskLimits& limits, double pct) { limits.max_currency_risk_pct = pct; }

TEST(OpenRiskCaps, OrdersAreJudgedOnlyOnWhatTheyAdd) {
    const std::vector<CapRow> rows = {
        {"both limits off ignore an old terminal",
         [](auto& s, auto&) { s.caps.clear(); }, std::nullopt},
        {"a terminal that cannot measure",
         [](auto& s, auto& l) {
             s.caps.clear();
             open_cap(l, 2.0);
         },
         Refusal{"EA_CAPABILITY_MISSING",
                 "BUY 0.10 EURUSD: the limits on risk across open trades need Corvale 3.03 or newer to measure the "
                 "open positions; update Corvale to v3.03 from the app"}},
        {"open risk over the limit",
         [](auto& s, auto& l) {
             open_cap(l, 2.0);
             s.positions = {position(1, "GBPUSD", Side::Buy, 0.1, 150.0)};
             s.order_check = measured(Side::Buy, 0.1, 100.0);
         },
         Refusal{"OPEN_RISK_CAP",
                 "BUY 0.10 EURUSD: estimated decline to current stops would be 2.50% of equity (250.00), limit 2%"}},
        {"open risk exactly at the limit",
         [](auto& s, auto& l) {
             open_cap(l, 2.0);
             s.positions = {position(1, "GBPUSD", Side::Buy, 0.1, 150.0)};
             s.order_check = measured(Side::Buy, 0.1, 50.0);
         },
         std::nullopt},
        {"a book already over the limit takes an order that adds nothing",
         [](auto& s, auto& l) {
             open_cap(l, 2.0);
             s.positions = {position(1, "GBPUSD", Side::Buy, 0.1, 300.0)};
             s.order_check = measured(Side::Buy, 0.1, 0.0);
         },
         std::nullopt},
        {"a tiny share of equity",
         [](auto& s, auto& l) {
             open_cap(l, 0.001);
             s.order_check = measured(Side::Buy, 0.1, 0.3);
         },
         Refusal{"OPEN_RISK_CAP",
                 "BUY 0.10 EURUSD: estimated decline to current stops would be under 0.01% of equity (0.30), limit "
                 "0.001%"}},
        {"an older position without a stop",
         [](auto& s, auto& l) {
             open_cap(l, 2.0);
             s.positions = {position(7, "GBPUSD", Side::Buy, 0.1)};
             s.order_check = measured(Side::Buy, 0.1, 10.0);
         },
         Refusal{"RISK_DATA_UNKNOWN",
                 "BUY 0.10 EURUSD: estimated decline to current stops can't be measured: ticket #7 GBPUSD has no "
                 "stop"}},
        {"an order the terminal did not measure",
         [](auto&, auto& l) { open_cap(l, 2.0); },
         Refusal{"RISK_DATA_UNKNOWN",
                 "BUY 0.10 EURUSD: estimated decline to current stops can't be measured: the new EURUSD order was not "
                 "measured by the terminal"}},
        {"seven unmeasured rows list five",
         [](auto& s, auto& l) {
             open_cap(l, 2.0);
             for (std::int64_t t = 1; t <= 6; ++t) s.positions.push_back(position(t, "GBPUSD", Side::Buy, 0.1));
         },
         Refusal{"RISK_DATA_UNKNOWN",
                 "BUY 0.10 EURUSD: estimated decline to current stops can't be measured: ticket #1 GBPUSD has no "
                 "stop; ticket #2 GBPUSD has no stop; ticket #3 GBPUSD has no stop; ticket #4 GBPUSD has no stop; "
                 "ticket #5 GBPUSD has no stop; and 2 more"}},
        {"an incomplete snapshot",
         [](auto& s, auto& l) {
             open_cap(l, 2.0);
             s.problem = "the position list was cut short";
             s.order_check = measured(Side::Buy, 0.1, 10.0);
         },
         Refusal{"RISK_DATA_UNKNOWN",
                 "BUY 0.10 EURUSD: the snapshot is incomplete (the position list was cut short), so risk across open "
                 "trades can't be measured"}},
        {"equity below zero",
         [](auto& s, auto& l) {
             open_cap(l, 2.0);
             s.equity = -5.0;
             s.order_check = measured(Side::Buy, 0.1, 10.0);
         },
         Refusal{"RISK_DATA_UNKNOWN",
                 "BUY 0.10 EURUSD: equity -5 is not a positive number, so risk can't be measured as a share of it"}},
        {"currency over the limit, long before short",
         [](auto& s, auto& l) {
             currency_cap(l, 1.5);
             s.positions = {position(1, "EURUSD", Side::Buy, 0.1, 60.0)};
             s.order_check = measured(Side::Buy, 0.1, 100.0);
         },
         Refusal{"CURRENCY_RISK_CAP",
                 "BUY 0.10 EURUSD: long EUR allocated stop risk would be 1.60% of equity (160.00), limit 1.5%"}},
        {"an order that adds no currency risk passes the currency limit",
         [](auto& s, auto& l) {
             currency_cap(l, 1.5);
             s.positions = {position(1, "EURUSD", Side::Buy, 0.1, 200.0)};
             s.order_check = measured(Side::Buy, 0.1, 0.0);
         },
         std::nullopt},
        {"a stock order stays out of the currency limit",
         [](auto& s, auto& l) {
             currency_cap(l, 1.5);
             s.base_ccy = "AAPL";
             s.calc = "EXCH_STOCKS";
             s.order_check = measured(Side::Buy, 0.1, 500.0);
         },
         std::nullopt},
        {"a stock order still counts toward open risk",
         [](auto& s, auto& l) {
             currency_cap(l, 1.5);
             open_cap(l, 2.0);
             s.base_ccy = "AAPL";
             s.calc = "EXCH_STOCKS";
             s.order_check = measured(Side::Buy, 0.1, 500.0);
         },
         Refusal{"OPEN_RISK_CAP",
                 "BUY 0.10 EURUSD: estimated decline to current stops would be 5.00% of equity (500.00), limit 2%"}},
        {"a currency pair set up as a CFD cannot be placed",
         [](auto& s, auto& l) {
             currency_cap(l, 1.5);
             auto cfd = position(9, "EURUSD.c", Side::Buy, 0.1, 10.0);
             cfd.base_ccy = "EUR";
             cfd.profit_ccy = "USD";
             cfd.calc = "CFD";
             s.positions = {cfd};
             s.order_check = measured(Side::Buy, 0.1, 10.0);
         },
         Refusal{"RISK_DATA_UNKNOWN",
                 "BUY 0.10 EURUSD: stop risk per currency can't be measured: ticket #9 EURUSD.c: its currencies "
                 "can't be placed (a CFD quoted as EUR/USD: it may be a currency pair set up as a CFD)"}},
        {"an unmeasured currency pair cannot be placed either",
         [](auto& s, auto& l) {
             currency_cap(l, 1.5);
             s.positions = {position(4, "GBPUSD", Side::Sell, 0.1)};
             s.order_check = measured(Side::Buy, 0.1, 10.0);
         },
         Refusal{"RISK_DATA_UNKNOWN",
                 "BUY 0.10 EURUSD: stop risk per currency can't be measured: ticket #4 GBPUSD has no stop"}},
    };
    for (const auto& row : rows) {
        auto snapshot = eurusd_snapshot();
        RiskLimits limits = open_limits();
        row.setup(snapshot, limits);
        EXPECT_EQ(judge_order(snapshot, limits), row.expected) << row.name;
    }
}

TEST(OpenRiskCaps, GapSetsKeepWhatEachModeCannotMeasure) {
    auto snapshot = eurusd_snapshot();
    auto stock = position(3, "AAPL", Side::Buy, 1.0);
    stock.base_ccy = "AAPL";
    stock.calc = "EXCH_STOCKS";
    auto cfd = position(4, "EURUSD.c", Side::Buy, 0.1, 10.0);
    cfd.base_ccy = "EUR";
    cfd.profit_ccy = "USD";
    cfd.calc = "CFD";
    snapshot.positions = {position(1, "EURUSD", Side::Buy, 0.1, 10.0), position(2, "GBPUSD", Side::Buy, 0.1), stock,
                          cfd};
    const BookRisk book = value_open_positions(snapshot, kNow);

    EXPECT_EQ(risk_gap_set(book, GapMode::Rows), (GapSet{{2, "GBPUSD"}, {3, "AAPL"}}));
    EXPECT_EQ(risk_gap_set(book, GapMode::Currency), (GapSet{{2, "GBPUSD"}, {4, "EURUSD.c"}}));
}

struct StopRow {
    std::string name;
    std::optional<double> new_sl;
    std::function<void(bridge::TerminalSnapshot&, RiskLimits&)> setup;
    std::optional<Refusal> expected;
};

bridge::ModifyCheck stop_measurement(std::string target, std::optional<std::int64_t> ticket,
                                     std::optional<double> risk = std::nullopt) {
    bridge::ModifyCheck check;
    check.target = std::move(target);
    check.ticket = ticket;
    check.risk = risk;
    check.status = risk ? bridge::RiskStatus::Ok : bridge::RiskStatus::CalcFailed;
    return check;
}

Refusal unknown_data(std::string sentence) { return Refusal{"RISK_DATA_UNKNOWN", std::move(sentence)}; }

TEST(StopChange, OnlyAWiderStopIsJudgedByTheCaps) {
    // Ticket 5, a BUY 0.10 EURUSD with its stop at 1.085 risking 50 of 10,000.
    const std::vector<StopRow> rows = {
        {"a modify without a stop", std::nullopt, [](auto&, auto&) {}, std::nullopt},
        {"tightened", 1.09, [](auto&, auto&) {}, std::nullopt},
        {"widened beyond the limit", 1.08,
         [](auto& s, auto&) { s.modify_check = stop_measurement("FOUND", 5, 300.0); },
         Refusal{"OPEN_RISK_CAP",
                 "moving the stop of ticket #5 to 1.08: estimated decline to current stops would be 3.00% of equity "
                 "(300.00), limit 2%"}},
        {"widened within the limit", 1.08,
         [](auto& s, auto&) { s.modify_check = stop_measurement("FOUND", 5, 150.0); }, std::nullopt},
        {"widened without a measurement", 1.08, [](auto&, auto&) {},
         unknown_data("moving the stop of ticket #5 to 1.08: estimated decline to current stops can't be measured: "
                      "ticket #5 EURUSD was not measured (Corvale older than 3.03) at the new stop")},
        {"widened and the terminal could not value it", 1.08,
         [](auto& s, auto&) { s.modify_check = stop_measurement("FOUND", 5); },
         unknown_data("moving the stop of ticket #5 to 1.08: estimated decline to current stops can't be measured: "
                      "ticket #5 EURUSD could not be valued by the terminal at the new stop")},
        {"the terminal's new stop wins over the request's", 1.09,
         [](auto& s, auto&) {
             s.modify_check = stop_measurement("FOUND", 5, 300.0);
             s.modify_check->new_sl = 1.08;
         },
         Refusal{"OPEN_RISK_CAP",
                 "moving the stop of ticket #5 to 1.09: estimated decline to current stops would be 3.00% of equity "
                 "(300.00), limit 2%"}},
        {"a move within the tolerance is no change", 1.085 - 1e-12,
         [](auto& s, auto&) { s.equity = 1.0; }, std::nullopt},
        {"a SELL stop moved up is widened", 1.09,
         [](auto& s, auto&) {
             s.positions[0].side = Side::Sell;
             s.positions[0].type = "SELL";
             s.modify_check = stop_measurement("FOUND", 5, 300.0);
         },
         Refusal{"OPEN_RISK_CAP",
                 "moving the stop of ticket #5 to 1.09: estimated decline to current stops would be 3.00% of equity "
                 "(300.00), limit 2%"}},
        {"a SELL stop moved down is tightened", 1.08,
         [](auto& s, auto&) {
             s.positions[0].side = Side::Sell;
             s.positions[0].type = "SELL";
             s.modify_check = stop_measurement("FOUND", 5, 300.0);
         },
         std::nullopt},
        {"removed with a limit on", 0.0, [](auto&, auto&) {},
         unknown_data("removing the stop of ticket #5: removing the stop makes the risk of ticket #5 EURUSD "
                      "unmeasurable, and a limit on risk across open trades is on")},
        {"removed with both limits off", 0.0, [](auto&, auto& l) { l.max_open_risk_pct = 0.0; }, std::nullopt},
        {"a stop added to a position without one", 1.08,
         [](auto& s, auto&) { s.positions[0].sl = 0.0; }, std::nullopt},
        {"measured another ticket", 1.08,
         [](auto& s, auto&) { s.modify_check = stop_measurement("FOUND", 2, 300.0); },
         unknown_data("moving the stop of ticket #5 to 1.08: the terminal measured another ticket; try again")},
        {"measured without a ticket", 1.08,
         [](auto& s, auto&) { s.modify_check = stop_measurement("FOUND", std::nullopt, 300.0); },
         unknown_data("moving the stop of ticket #5 to 1.08: the terminal measured another ticket; try again")},
        {"the terminal no longer has it", 1.08,
         [](auto& s, auto&) { s.modify_check = stop_measurement("MISSING", 5); },
         unknown_data("moving the stop of ticket #5 to 1.08: ticket #5 not found as an open position; it may have "
                      "closed")},
        {"the terminal says it is a pending order", 1.08,
         [](auto& s, auto&) { s.modify_check = stop_measurement("PENDING", 5); }, std::nullopt},
        {"an answer the engine does not know", 1.08,
         [](auto& s, auto&) { s.modify_check = stop_measurement("HUH", 5); },
         unknown_data("moving the stop of ticket #5 to 1.08: the terminal answered `HUH` for ticket #5")},
        {"not in a complete snapshot", 1.08, [](auto& s, auto&) { s.positions.clear(); },
         unknown_data("moving the stop of ticket #5 to 1.08: ticket #5 not found as an open position; it may have "
                      "closed")},
        {"not in an incomplete snapshot", 1.08,
         [](auto& s, auto&) {
             s.positions.clear();
             s.problem = "2 of 3 positions arrived";
         },
         unknown_data("moving the stop of ticket #5 to 1.08: the snapshot is incomplete (2 of 3 positions arrived)")},
        {"listed as a pending order", 1.08, [](auto& s, auto&) { s.positions = {pending_order(5, "EURUSD")}; },
         std::nullopt},
        {"an unrecognised position type", 1.08,
         [](auto& s, auto&) {
             s.positions[0].type = "BUYX";
             s.positions[0].side.reset();
         },
         unknown_data("moving the stop of ticket #5 to 1.08: ticket #5 is an unrecognised position type `BUYX`")},
        {"the current stop unknown", 1.08, [](auto& s, auto&) { s.positions[0].sl.reset(); },
         unknown_data("moving the stop of ticket #5 to 1.08: the current stop of ticket #5 EURUSD is unknown")},
    };
    for (const auto& row : rows) {
        auto snapshot = eurusd_snapshot();
        snapshot.positions = {position(5, "EURUSD", Side::Buy, 0.1, 50.0)};
        snapshot.positions[0].sl = 1.085;
        RiskLimits limits = open_limits();
        open_cap(limits, 2.0);
        row.setup(snapshot, limits);
        const bridge::EaRequest request = bridge::request::Modify{5, row.new_sl, 1.2};
        EXPECT_EQ(check_stop_change(request, snapshot, limits, kNow), row.expected) << row.name;
    }
}

TEST(StopChange, OtherRequestsPass) {
    auto snapshot = eurusd_snapshot();
    RiskLimits limits = open_limits();
    open_cap(limits, 2.0);
    const bridge::EaRequest close = bridge::request::ClosePartial{5, 0.1};
    EXPECT_EQ(check_stop_change(close, snapshot, limits, kNow), std::nullopt);
    EXPECT_EQ(check_stop_change(order(Side::Buy, 0.1, 200), snapshot, limits, kNow), std::nullopt);
}

}  // namespace
}  // namespace vostrel::risk
