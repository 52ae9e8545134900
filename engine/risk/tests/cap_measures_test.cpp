#include "engine/risk/cap_measures.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vostrel::risk {
namespace {

using cap_measure::Known;
using cap_measure::Partial;
using cap_measure::Unknown;

const std::string hint = "update Corvale from the app (2.24 or newer reports it)";

bridge::SnapshotRow open_row(std::string type, std::optional<double> notional, double lots = 1.0) {
    bridge::SnapshotRow row;
    row.type = std::move(type);
    row.notional = notional;
    row.lots = lots;
    return row;
}

// Equity 10,000 with 2,000 of margin in use; one lot needs 1,000 of margin
// and is worth 100,000 at 1.25 with a tick of 0.00001 worth 0.8.
bridge::TerminalSnapshot full_snapshot() {
    bridge::TerminalSnapshot s;
    s.symbol = "EURUSD";
    s.equity = 10'000.0;
    s.margin = 2'000.0;
    s.bid = 1.2;
    s.ask = 1.25;
    bridge::SnapshotQuote quote;
    quote.point = 0.00001;
    quote.tick_size = 0.00001;
    quote.tick_value = 0.8;
    quote.margin_per_lot = 1'000.0;
    s.quote = quote;
    s.positions = {open_row("BUY", 30'000.0), open_row("BUYSTOP", std::nullopt)};
    return s;
}

struct Row {
    std::string name;
    std::function<void(bridge::TerminalSnapshot&)> arrange;
    CapMeasure expected;
};

TEST(CapMeasures, MarginAfterTheOrder) {
    const std::vector<Row> rows = {
        {"known", [](auto&) {}, Known{(0.5 * 1'000.0 + 2'000.0) / 10'000.0 * 100.0}},
        {"no equity", [](auto& s) { s.equity = 0.0; }, Unknown{"the account equity isn't known"}},
        {"no contract data", [](auto& s) { s.quote.reset(); },
         Unknown{"MetaTrader sent no contract data for EURUSD; " + hint}},
        {"no margin in use", [](auto& s) { s.margin.reset(); },
         Unknown{"MetaTrader didn't report the margin in use; " + hint}},
        {"no margin per lot", [](auto& s) { s.quote->margin_per_lot.reset(); },
         Unknown{"MetaTrader didn't report the margin for one lot of EURUSD (the market may be closed); " + hint}},
    };
    for (const auto& row : rows) {
        auto snapshot = full_snapshot();
        row.arrange(snapshot);
        EXPECT_EQ(margin_pct_after(snapshot, 0.5), row.expected) << row.name;
    }
}

TEST(CapMeasures, NotionalMultipleAfterTheOrder) {
    const double order_at_ask = 0.5 * 1.25 * 0.8 / 0.00001;
    const std::vector<Row> rows = {
        {"known, pending orders ignored", [](auto&) {}, Known{(30'000.0 + order_at_ask) / 10'000.0}},
        {"bid when there is no ask", [](auto& s) { s.ask.reset(); },
         Known{(30'000.0 + 0.5 * 1.2 * 0.8 / 0.00001) / 10'000.0}},
        {"a position without a value",
         [](auto& s) {
             s.positions.push_back(open_row("SELL", std::nullopt));
             s.positions.push_back(open_row("SELL", 0.0));
             s.positions.push_back(open_row("SELL", 0.0, 0.0));
         },
         Partial{(30'000.0 + order_at_ask) / 10'000.0,
                 "2 open position(s) have no value (notional) from MetaTrader; " + hint}},
        {"no equity", [](auto& s) { s.equity = -1.0; }, Unknown{"the account equity isn't known"}},
        {"no contract data", [](auto& s) { s.quote.reset(); },
         Unknown{"MetaTrader sent no contract data for EURUSD; " + hint}},
        {"no price",
         [](auto& s) {
             s.bid.reset();
             s.ask.reset();
         },
         Unknown{"there's no live price for EURUSD"}},
        {"no tick value", [](auto& s) { s.quote->tick_value = 0.0; },
         Unknown{"MetaTrader didn't report EURUSD's tick value"}},
        {"a zero ask is not replaced by the bid", [](auto& s) { s.ask = 0.0; },
         Unknown{"MetaTrader didn't report EURUSD's tick value"}},
    };
    for (const auto& row : rows) {
        auto snapshot = full_snapshot();
        row.arrange(snapshot);
        const CapMeasure measured = notional_multiple_after(snapshot, 0.5);
        ASSERT_EQ(measured.index(), row.expected.index()) << row.name;
        if (const auto* known = std::get_if<Known>(&measured)) {
            EXPECT_DOUBLE_EQ(known->value, std::get<Known>(row.expected).value) << row.name;
        } else if (const auto* partial = std::get_if<Partial>(&measured)) {
            EXPECT_DOUBLE_EQ(partial->value, std::get<Partial>(row.expected).value) << row.name;
            EXPECT_EQ(partial->reason, std::get<Partial>(row.expected).reason) << row.name;
        } else {
            EXPECT_EQ(measured, row.expected) << row.name;
        }
    }
}

}  // namespace
}  // namespace vostrel::risk
