#pragma once
// Terminal snapshots, positions and orders for the pre-trade tests: a
// EURUSD account of 10,000 whose figures make hand-checked sums easy
// (one point of one lot is worth 1 in account currency).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "engine/bridge/wire_request.hpp"
#include "engine/bridge/wire_snapshot.hpp"
#include "engine/risk/risk_limits.hpp"

namespace vostrel::risk::testing {

inline bridge::SnapshotQuote eurusd_quote() {
    bridge::SnapshotQuote quote;
    quote.point = 0.00001;
    quote.tick_size = 0.00001;
    quote.tick_value = 1.0;
    quote.lot_min = 0.01;
    quote.lot_max = 100.0;
    quote.lot_step = 0.01;
    quote.spread = 10.0;
    quote.margin_per_lot = 1000.0;
    return quote;
}

inline bridge::TerminalSnapshot eurusd_snapshot(double equity = 10'000.0) {
    bridge::TerminalSnapshot snapshot;
    snapshot.account = "1001";
    snapshot.symbol = "EURUSD";
    snapshot.equity = equity;
    snapshot.margin = 0.0;
    snapshot.bid = 1.09999;
    snapshot.ask = 1.1;
    snapshot.quote = eurusd_quote();
    snapshot.caps = {"RISK1"};
    snapshot.base_ccy = "EUR";
    snapshot.profit_ccy = "USD";
    snapshot.margin_ccy = "EUR";
    snapshot.calc = "FOREX";
    return snapshot;
}

// An open position the terminal measured (or, without `risk`, did not).
inline bridge::SnapshotRow position(std::int64_t ticket, std::string symbol, bridge::Side side, double lots,
                                    std::optional<double> risk = std::nullopt) {
    bridge::SnapshotRow row;
    row.ticket = ticket;
    row.symbol = std::move(symbol);
    row.side = side;
    row.type = std::string(bridge::wire_word(side));
    row.is_market = true;
    row.lots = lots;
    row.notional = lots * 110'000.0;
    row.risk = risk;
    row.risk_status = risk ? bridge::RiskStatus::Ok : bridge::RiskStatus::NoStop;
    if (row.symbol == "EURUSD" || row.symbol == "eurusd") {
        row.base_ccy = "EUR";
        row.profit_ccy = "USD";
    } else if (row.symbol == "GBPUSD") {
        row.base_ccy = "GBP";
        row.profit_ccy = "USD";
    }
    row.margin_ccy = row.base_ccy;
    row.calc = "FOREX";
    return row;
}

inline bridge::SnapshotRow pending_order(std::int64_t ticket, std::string symbol) {
    bridge::SnapshotRow row;
    row.ticket = ticket;
    row.symbol = std::move(symbol);
    row.type = "BUYLIMIT";
    row.lots = 0.1;
    row.risk_status = bridge::RiskStatus::Pending;
    return row;
}

inline bridge::request::Order order(bridge::Side side, double lots, std::uint32_t sl_points,
                                    std::string symbol = "EURUSD") {
    bridge::request::Order o;
    o.side = side;
    o.symbol = std::move(symbol);
    o.lots = lots;
    o.sl_points = sl_points;
    return o;
}

// The terminal's measurement of the order about to be sent.
inline bridge::OrderCheck measured(bridge::Side side, double lots, double risk) {
    bridge::OrderCheck check;
    check.side = side;
    check.vol = lots;
    check.risk = risk;
    check.status = bridge::RiskStatus::Ok;
    return check;
}

// Limits that let every order of the fixtures through; tests switch on
// the one they examine.
inline RiskLimits open_limits() {
    RiskLimits limits;
    limits.max_risk_per_trade_pct = 0.0;
    limits.max_open_positions = 0;
    limits.max_positions_per_symbol = 0;
    limits.max_total_lots = 0.0;
    limits.daily_loss_limit_pct = 0.0;
    limits.max_margin_pct = 0.0;
    limits.max_notional_x = 0.0;
    limits.min_stop_spreads = 0.0;
    limits.max_open_risk_pct = 0.0;
    limits.max_currency_risk_pct = 0.0;
    return limits;
}

}  // namespace vostrel::risk::testing
