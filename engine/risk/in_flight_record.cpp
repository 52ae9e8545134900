#include "engine/risk/in_flight_record.hpp"

#include <algorithm>
#include <cmath>

#include "engine/risk/order_sizing.hpp"

namespace vostrel::risk {

namespace {

constexpr double lots_tolerance = 0.000000001;

// The terminal's measurement counts only when it was made for this order:
// same side and no more lots, as the book valuation accepts it.
bool measures_this_order(const bridge::OrderCheck& check, const bridge::request::Order& order) {
    return check.status == bridge::RiskStatus::Ok && check.risk && check.side == order.side && check.vol &&
           *check.vol <= order.lots + lots_tolerance;
}

std::optional<double> order_risk(const bridge::request::Order& order, const bridge::TerminalSnapshot& snapshot) {
    const auto& check = snapshot.order_check;
    if (check && measures_this_order(*check, order)) return check->risk;
    if (!snapshot.quote || order.sl_points == 0) return std::nullopt;
    return stop_loss_money(*snapshot.quote, order.lots, order.sl_points);
}

std::optional<double> order_notional(const bridge::request::Order& order,
                                     const bridge::TerminalSnapshot& snapshot) {
    const auto& quote = snapshot.quote;
    if (!quote) return std::nullopt;
    const std::optional<double> price = snapshot.ask ? snapshot.ask : snapshot.bid;
    if (!price || !(*price > 0.0) || !(quote->tick_size > 0.0) || !(quote->tick_value > 0.0)) {
        return std::nullopt;
    }
    return *price * order.lots * quote->tick_value / quote->tick_size;
}

}  // namespace

std::optional<engine::in_flight::Estimate> estimate_in_flight(const bridge::EaRequest& request,
                                                              const bridge::TerminalSnapshot& snapshot,
                                                              std::optional<std::string> cap_label,
                                                              std::int64_t now_ms) {
    const auto* order = std::get_if<bridge::request::Order>(&request);
    if (order == nullptr) return std::nullopt;
    engine::in_flight::Estimate estimate;
    estimate.account = snapshot.account;
    estimate.risk = order_risk(*order, snapshot);
    if (snapshot.quote && snapshot.quote->margin_per_lot) {
        estimate.margin = *snapshot.quote->margin_per_lot * order->lots;
    }
    estimate.notional = order_notional(*order, snapshot);
    estimate.base = snapshot.base_ccy;
    estimate.profit = snapshot.profit_ccy;
    estimate.margin_ccy = snapshot.margin_ccy;
    estimate.calc = snapshot.calc;
    estimate.cap = std::move(cap_label);
    estimate.at_ms = std::max<std::int64_t>(now_ms, 0);
    if (snapshot.quote && std::isfinite(snapshot.quote->point) && snapshot.quote->point > 0.0) {
        estimate.point = snapshot.quote->point;
    }
    return estimate;
}

void record_in_flight_estimate(engine::Engine& engine, const std::string& command_id,
                               const bridge::EaRequest& request, const bridge::TerminalSnapshot& snapshot,
                               std::optional<std::string> cap_label) {
    auto estimate = estimate_in_flight(request, snapshot, std::move(cap_label), engine.wall_ms());
    if (!estimate) return;
    engine.in_flight_estimates.lock()->insert_or_assign(command_id, std::move(*estimate));
}

}  // namespace vostrel::risk
