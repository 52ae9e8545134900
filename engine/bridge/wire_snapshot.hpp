#pragma once
// The terminal's answer to a SNAPSHOT request: account figures, one symbol's
// quote and contract data, every open position and pending order with the
// terminal's own risk figures, and optionally its measurement of an order or
// stop change. Every value is checked; `problem` says why the position list
// cannot be trusted as complete.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/bridge/wire_reply.hpp"
#include "engine/bridge/wire_request.hpp"

namespace vostrel::bridge {

// The terminal's verdict on a risk figure.
enum class RiskStatus {
    Ok,           // "OK": measured
    NoStop,       // "NO_STOP"
    CalcFailed,   // "CALC_FAILED"
    Unsupported,  // "UNSUPPORTED"
    Invalid,      // any other word, or data that failed its checks
    Pending,      // "PENDING": a pending order
    Missing,      // not sent: an Expert Advisor that does not measure
};

// Contract data; present only when point, tick size, tick value and the lot
// limits all arrived readable.
struct SnapshotQuote {
    double point = 0.0;
    double tick_size = 0.0;
    double tick_value = 0.0;
    double lot_min = 0.0;
    double lot_max = 0.0;
    double lot_step = 0.01;
    double stop_level = 0.0;
    std::optional<double> spread;
    std::optional<double> margin_per_lot;
    std::optional<double> contract_size;
    friend bool operator==(const SnapshotQuote&, const SnapshotQuote&) = default;
};

// One open position (`is_market`) or pending order.
struct SnapshotRow {
    std::string symbol;
    std::string type;
    bool is_market = false;
    std::optional<Side> side;
    double lots = 0.0;
    std::optional<double> notional;
    std::optional<std::int64_t> ticket;
    std::optional<double> vol;
    std::optional<double> price;
    std::optional<double> sl;
    std::optional<double> liq;
    std::optional<std::int64_t> qtime;
    std::string base_ccy;
    std::string profit_ccy;
    std::string margin_ccy;
    std::string calc;
    std::optional<double> risk;  // only with RiskStatus::Ok
    RiskStatus risk_status = RiskStatus::Missing;
    friend bool operator==(const SnapshotRow&, const SnapshotRow&) = default;
};

// The terminal's measurement of the order of an order probe.
struct OrderCheck {
    std::optional<Side> side;
    std::optional<double> vol;
    std::optional<double> entry;
    std::optional<double> sl;
    std::optional<double> risk;  // only with RiskStatus::Ok
    RiskStatus status = RiskStatus::Missing;
    friend bool operator==(const OrderCheck&, const OrderCheck&) = default;
};

// The terminal's measurement of the stop change of a modify probe.
struct ModifyCheck {
    std::string target;
    std::optional<std::int64_t> ticket;
    std::optional<double> new_sl;
    std::optional<double> risk;  // only with RiskStatus::Ok
    RiskStatus status = RiskStatus::Missing;
    friend bool operator==(const ModifyCheck&, const ModifyCheck&) = default;
};

struct TerminalSnapshot {
    std::string account;
    std::string symbol;
    double equity = 0.0;
    std::optional<double> balance;
    std::optional<double> margin;
    std::optional<double> leverage;
    std::optional<double> bid;
    std::optional<double> ask;
    std::optional<std::int64_t> snap_time;
    std::optional<std::int64_t> quote_time;
    std::optional<SnapshotQuote> quote;
    std::optional<OrderCheck> order_check;
    std::optional<ModifyCheck> modify_check;
    std::vector<SnapshotRow> positions;
    std::vector<std::string> caps;
    std::string base_ccy;
    std::string profit_ccy;
    std::string margin_ccy;
    std::string calc;
    bool netting = false;
    std::optional<std::string> problem;
    friend bool operator==(const TerminalSnapshot&, const TerminalSnapshot&) = default;
};

// Nothing unless the reply is an "OK" SNAPSHOT with ACCOUNT, SYMBOL and a
// finite EQUITY. Values that fail their checks are dropped or replaced.
std::optional<TerminalSnapshot> parse_snapshot_reply(const Ack& reply);

}  // namespace vostrel::bridge
