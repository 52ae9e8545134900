#include "engine/risk/pretrade.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <variant>

#include <fmt/format.h>

#include "core/number_text.hpp"
#include "engine/bridge/wire_line.hpp"
#include "engine/challenge/challenge_gate.hpp"
#include "engine/risk/book_risk.hpp"
#include "engine/risk/order_sizing.hpp"
#include "engine/risk/risk_caps.hpp"
#include "engine/risk/symbol_match.hpp"

namespace vostrel::risk {

namespace {

constexpr double tolerance = 0.000000001;

// Refusals about room in the book, which orders sent moments ago take up.
constexpr std::array<std::string_view, 12> capacity_codes = {
    "MARGIN_CAP",        "NOTIONAL_CAP",       "OPEN_RISK_CAP",         "MAX_TOTAL_LOTS",
    "MARGIN_UNKNOWN",    "NOTIONAL_UNKNOWN",   "STRATEGY_MAX_OPEN",     "CURRENCY_RISK_CAP",
    "RISK_DATA_UNKNOWN", "MAX_OPEN_POSITIONS", "NETTING_POSITION_OPEN", "MAX_POSITIONS_PER_SYMBOL",
};

bool is_capacity_code(std::string_view code) {
    return std::find(capacity_codes.begin(), capacity_codes.end(), code) != capacity_codes.end();
}

std::optional<Refusal> check_strategy_caps(const bridge::request::Order& order, const LimitedLiveCap& cap,
                                           const bridge::TerminalSnapshot& snapshot) {
    const auto refuse = [](std::string_view code, const std::string& sentence) {
        return make_refusal(code, sentence);
    };
    if (!std::isfinite(cap.risk_pct) || !(cap.risk_pct > 0.0)) {
        return refuse("STRATEGY_RISK_CAP",
                      fmt::format("{} is in Limited live without a risk cap; set one before it trades", cap.label));
    }
    if (order.sl_points == 0) {
        return refuse("STRATEGY_RISK_CAP",
                      fmt::format("{} is in Limited live: an order needs a stop to be measured against its cap",
                                  cap.label));
    }
    const auto money = snapshot.quote ? stop_loss_money(*snapshot.quote, order.lots, order.sl_points) : std::nullopt;
    if (!money) {
        return refuse("STRATEGY_RISK_CAP",
                      fmt::format("{} is in Limited live and this order's risk can't be measured (no tick value "
                                  "from MetaTrader)",
                                  cap.label));
    }
    const double risk_pct = snapshot.equity > 0.0 ? *money / snapshot.equity * 100.0
                                                  : std::numeric_limits<double>::infinity();
    if (risk_pct > cap.risk_pct + tolerance) {
        return refuse("STRATEGY_RISK_CAP",
                      fmt::format("{} is in Limited live: this order risks {:.2f}% of equity to its stop, its cap is "
                                  "{}%",
                                  cap.label, risk_pct, decimal_sentence_text(cap.risk_pct)));
    }
    if (cap.max_open > 0) {
        const std::uint32_t open = count_cap_positions(snapshot.positions, cap);
        if (open >= cap.max_open) {
            return refuse("STRATEGY_MAX_OPEN",
                          fmt::format("{} is in Limited live with at most {} position(s) open; {} are open", cap.label,
                                      cap.max_open, open));
        }
    }
    return std::nullopt;
}

std::optional<Refusal> check_with_snapshot(engine::Engine& engine, const bridge::EaRequest& request,
                                           const bridge::request::Order& order, const RiskLimits& limits,
                                           std::optional<double> day_start_equity,
                                           const bridge::TerminalSnapshot& snapshot, bool unattended,
                                           const std::optional<LimitedLiveCap>& cap, std::int64_t now_ms) {
    if (auto refusal = check_order_risk(request, limits, day_start_equity, snapshot, unattended)) return refusal;
    if (auto refusal = challenge::challenge_order_gate(engine, request, &snapshot)) return refusal;
    if (stop_risk_limits_on(limits)) {
        const BookRisk before = value_open_positions(snapshot, now_ms);
        const BookRisk after = add_order_measurement(before, snapshot, order.side, order.lots);
        if (auto refusal = check_open_risk_caps(before, after, limits, bridge::command_wording(request))) {
            return refusal;
        }
    }
    if (cap) return check_strategy_caps(order, *cap, snapshot);
    return std::nullopt;
}

}  // namespace

bool is_unattended_source(std::string_view source) { return same_symbol(source, "auto"); }

std::optional<Refusal> run_pretrade_checks(engine::Engine& engine, const bridge::EaRequest& request,
                                           const RiskLimits& limits, std::optional<double> day_start_equity,
                                           const bridge::TerminalSnapshot& snapshot, std::string_view source,
                                           const std::optional<LimitedLiveCap>& cap, std::int64_t now_ms) {
    if (!std::holds_alternative<bridge::request::Order>(request)) return std::nullopt;
    std::optional<RecentOrders> recent;
    if (is_unattended_source(source)) recent = engine::in_flight_orders(engine);
    return run_pretrade_checks_on(engine, request, limits, day_start_equity, snapshot, recent, cap, now_ms);
}

std::optional<Refusal> run_pretrade_checks_on(engine::Engine& engine, const bridge::EaRequest& request,
                                              const RiskLimits& limits, std::optional<double> day_start_equity,
                                              const bridge::TerminalSnapshot& snapshot,
                                              const std::optional<RecentOrders>& recent,
                                              const std::optional<LimitedLiveCap>& cap, std::int64_t now_ms) {
    const auto* order = std::get_if<bridge::request::Order>(&request);
    if (order == nullptr) return std::nullopt;
    if (!recent) {
        return check_with_snapshot(engine, request, *order, limits, day_start_equity, snapshot, false, cap, now_ms);
    }
    if (!recent->has_value()) {
        return make_refusal("PRETRADE_CHECK_FAILED",
                            fmt::format("the orders sent moments ago couldn't be read from the order log ({}), so an "
                                        "unattended order waits",
                                        recent->error().message));
    }
    const MergedSnapshot merged = merge_in_flight_orders(snapshot, **recent, cap);
    auto refusal = check_with_snapshot(engine, request, *order, limits, day_start_equity, merged.snapshot, true,
                                       merged.cap, now_ms);
    if (refusal && is_capacity_code(refusal->code)) refusal->sentence += in_flight_note(merged.added);
    return refusal;
}

std::optional<Refusal> require_account(engine::Engine& engine, const bridge::TerminalSnapshot& snapshot) {
    const auto bound = engine::status_slot_get(engine);
    if (bound && !bound->empty() && *bound == snapshot.account) return std::nullopt;
    const std::string goes_to = bound && !bound->empty() ? *bound : std::string("no account yet");
    return make_refusal("PRETRADE_CHECK_FAILED",
                        fmt::format("the snapshot came from account {} but orders go to {}; nothing was sent",
                                    snapshot.account, goes_to));
}

}  // namespace vostrel::risk
