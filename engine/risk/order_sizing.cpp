#include "engine/risk/order_sizing.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <variant>

#include <fmt/format.h>

#include "core/number_text.hpp"
#include "engine/risk/cap_measures.hpp"
#include "engine/risk/symbol_match.hpp"

namespace vostrel::risk {

namespace {

constexpr double tolerance = 0.000000001;

std::string num(double value) { return decimal_sentence_text(value); }

// A measured value, known or leaving something out.
std::optional<double> measured_value(const CapMeasure& measure) {
    if (const auto* known = std::get_if<cap_measure::Known>(&measure)) return known->value;
    if (const auto* partial = std::get_if<cap_measure::Partial>(&measure)) return partial->value;
    return std::nullopt;
}

// Why the measure is not whole; nothing when it is known.
std::optional<std::string> gap_reason(const CapMeasure& measure) {
    if (const auto* partial = std::get_if<cap_measure::Partial>(&measure)) return partial->reason;
    if (const auto* unknown = std::get_if<cap_measure::Unknown>(&measure)) return unknown->reason;
    return std::nullopt;
}

std::optional<Refusal> check_daily_loss(const RiskLimits& limits, std::optional<double> day_start_equity,
                                        double equity) {
    if (!day_start_equity || !(*day_start_equity > 0.0) || !(limits.daily_loss_limit_pct > 0.0)) {
        return std::nullopt;
    }
    const double start = *day_start_equity;
    const double loss_pct = (equity - start) / start * -100.0;
    if (loss_pct < limits.daily_loss_limit_pct - tolerance) return std::nullopt;
    return make_refusal("DAILY_LOSS_LIMIT", fmt::format("equity {:.2f} is {:.1f}% below today's start {:.2f}",
                                                        equity, loss_pct, start));
}

std::optional<Refusal> check_book_counts(const bridge::request::Order& order, const RiskLimits& limits,
                                         const bridge::TerminalSnapshot& snapshot) {
    const std::string& symbol = snapshot.symbol;
    std::uint32_t open = 0;
    std::uint32_t on_symbol = 0;
    double open_lots = 0.0;
    for (const auto& row : snapshot.positions) {
        if (!row.is_market) continue;
        ++open;
        open_lots += row.lots;
        if (same_symbol(row.symbol, symbol)) ++on_symbol;
    }
    if (snapshot.netting && on_symbol > 0) {
        return make_refusal(
            "NETTING_POSITION_OPEN",
            fmt::format("this MetaTrader 5 account holds one position per symbol (netting): a new {0} order would "
                        "change the open position instead of opening a new trade. Close or adjust the open {0} "
                        "position instead",
                        symbol));
    }
    if (limits.max_open_positions > 0 && open >= limits.max_open_positions) {
        return make_refusal("MAX_OPEN_POSITIONS",
                            fmt::format("{} positions open (limit {})", open, limits.max_open_positions));
    }
    if (open > 0 && limits.max_positions_per_symbol > 0 && on_symbol >= limits.max_positions_per_symbol) {
        return make_refusal("MAX_POSITIONS_PER_SYMBOL", fmt::format("{} {} positions open (limit {})", on_symbol,
                                                                    symbol, limits.max_positions_per_symbol));
    }
    const double total = open_lots + order.lots;
    if (limits.max_total_lots > 0.0 && total > limits.max_total_lots + tolerance) {
        return make_refusal("MAX_TOTAL_LOTS",
                            fmt::format("{:.2f} lots total would exceed {}", total, num(limits.max_total_lots)));
    }
    return std::nullopt;
}

std::optional<Refusal> check_broker_limits(const bridge::request::Order& order, const RiskLimits& limits,
                                           const bridge::SnapshotQuote& quote) {
    if (quote.lot_min > 0.0 && quote.lot_min > order.lots + tolerance) {
        return make_refusal("LOTS_BELOW_MIN", fmt::format("{} is below the broker minimum of {}", num(order.lots),
                                                          num(quote.lot_min)));
    }
    if (quote.lot_max > 0.0 && order.lots > quote.lot_max + tolerance) {
        return make_refusal("LOTS_ABOVE_BROKER_MAX", fmt::format("{} is above the broker maximum of {}",
                                                                 num(order.lots), num(quote.lot_max)));
    }
    if (order.sl_points == 0) return std::nullopt;
    const double stop = order.sl_points;
    if (quote.stop_level > 0.0 && quote.stop_level > stop) {
        return make_refusal("STOP_TOO_TIGHT",
                            fmt::format("a {}-point stop is inside the broker's minimum of {:.0f} points",
                                        order.sl_points, quote.stop_level));
    }
    if (limits.min_stop_spreads > 0.0 && quote.spread && *quote.spread > 0.0) {
        const double floor = std::ceil(limits.min_stop_spreads * *quote.spread);
        if (stop < floor) {
            return make_refusal("STOP_TOO_TIGHT",
                                fmt::format("a {}-point stop is less than {} spreads (spread {:.0f} points now, floor "
                                            "{:.0f} points)",
                                            order.sl_points, num(limits.min_stop_spreads), *quote.spread, floor));
        }
    }
    return std::nullopt;
}

std::optional<Refusal> check_margin_cap(const bridge::request::Order& order, const RiskLimits& limits,
                                        const bridge::TerminalSnapshot& snapshot, bool unattended) {
    if (!(limits.max_margin_pct > 0.0)) return std::nullopt;
    const CapMeasure measure = margin_pct_after(snapshot, order.lots);
    const auto value = measured_value(measure);
    if (value && *value > limits.max_margin_pct + tolerance) {
        const auto per_lot = snapshot.quote ? snapshot.quote->margin_per_lot : std::nullopt;
        const std::string extra = per_lot ? fmt::format(" + {:.2f} for this order", *per_lot * order.lots) : "";
        return make_refusal("MARGIN_CAP",
                            fmt::format("used margin would be {:.0f}% of equity ({:.2f} now{}), limit {}%", *value,
                                        snapshot.margin.value_or(0.0), extra, num(limits.max_margin_pct)));
    }
    const auto reason = gap_reason(measure);
    if (reason && unattended) {
        return make_refusal("MARGIN_UNKNOWN",
                            fmt::format("the margin cap ({}% of equity) can't be checked: {}. Unattended orders wait "
                                        "until it can",
                                        num(limits.max_margin_pct), *reason));
    }
    return std::nullopt;
}

std::optional<Refusal> check_notional_cap(const bridge::request::Order& order, const RiskLimits& limits,
                                          const bridge::TerminalSnapshot& snapshot, bool unattended) {
    if (!(limits.max_notional_x > 0.0)) return std::nullopt;
    const CapMeasure measure = notional_multiple_after(snapshot, order.lots);
    const auto value = measured_value(measure);
    if (value && *value > limits.max_notional_x + tolerance) {
        return make_refusal("NOTIONAL_CAP",
                            fmt::format("open positions would total {:.1f}× equity ({:.0f}), limit {}×", *value,
                                        *value * snapshot.equity, num(limits.max_notional_x)));
    }
    const auto reason = gap_reason(measure);
    if (reason && unattended) {
        return make_refusal("NOTIONAL_UNKNOWN",
                            fmt::format("the notional cap ({}× equity) can't be checked: {}. Unattended orders wait "
                                        "until it can",
                                        num(limits.max_notional_x), *reason));
    }
    return std::nullopt;
}

std::optional<Refusal> check_risk_per_trade(const bridge::request::Order& order, const RiskLimits& limits,
                                            const bridge::TerminalSnapshot& snapshot) {
    if (!(limits.max_risk_per_trade_pct > 0.0)) return std::nullopt;
    if (order.sl_points == 0) {
        return make_refusal("STOP_LOSS_REQUIRED", "a stop loss is needed to cap risk per trade");
    }
    const auto money = snapshot.quote ? stop_loss_money(*snapshot.quote, order.lots, order.sl_points) : std::nullopt;
    if (!money) {
        return make_refusal("SYMBOL_SPEC_UNAVAILABLE",
                            "the terminal did not report tick value; update the Corvale EA to v2.20+");
    }
    const double risk_pct = snapshot.equity > 0.0 ? *money / snapshot.equity * 100.0
                                                  : std::numeric_limits<double>::infinity();
    if (risk_pct > limits.max_risk_per_trade_pct + tolerance) {
        return make_refusal("RISK_PER_TRADE", fmt::format("stop loss risks {:.2f} ({:.2f}% of equity), limit is {}%",
                                                          *money, risk_pct, num(limits.max_risk_per_trade_pct)));
    }
    return std::nullopt;
}

// The smallest power of ten that makes the step a whole number.
double step_scale(double step) {
    constexpr std::array<double, 8> scales = {1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6, 1e7};
    for (const double scale : scales) {
        const double scaled = step * scale;
        if (std::abs(scaled - std::round(scaled)) <= 1e-6) return scale;
    }
    return 1e8;
}

}  // namespace

std::optional<double> stop_loss_money(const bridge::SnapshotQuote& quote, double lots, std::uint32_t stop_points) {
    if (!(quote.point > 0.0) || !(quote.tick_size > 0.0) || !(quote.tick_value > 0.0)) return std::nullopt;
    return quote.point * stop_points / quote.tick_size * lots * quote.tick_value;
}

std::optional<Refusal> check_order_risk(const bridge::EaRequest& request, const RiskLimits& limits,
                                        std::optional<double> day_start_equity,
                                        const bridge::TerminalSnapshot& snapshot, bool unattended) {
    const auto* order = std::get_if<bridge::request::Order>(&request);
    if (order == nullptr) return std::nullopt;
    if (auto refusal = check_daily_loss(limits, day_start_equity, snapshot.equity)) return refusal;
    if (auto refusal = check_book_counts(*order, limits, snapshot)) return refusal;
    if (snapshot.quote) {
        if (auto refusal = check_broker_limits(*order, limits, *snapshot.quote)) return refusal;
    }
    if (auto refusal = check_margin_cap(*order, limits, snapshot, unattended)) return refusal;
    if (auto refusal = check_notional_cap(*order, limits, snapshot, unattended)) return refusal;
    return check_risk_per_trade(*order, limits, snapshot);
}

Result<double> size_lots_by_risk(const bridge::SnapshotQuote& quote, double equity, double risk_pct,
                                 std::uint32_t stop_points) {
    if (stop_points == 0) return fail("a stop loss is needed to size by risk");
    if (!std::isfinite(risk_pct) || !(risk_pct > 0.0) || !(equity > 0.0)) {
        return fail("risk % and equity must be positive");
    }
    const auto one_lot = stop_loss_money(quote, 1.0, stop_points);
    if (!one_lot) return fail("the terminal did not report tick value");
    const double per_lot = *one_lot;
    const double raw = risk_pct * equity / 100.0 / per_lot;
    const double step = quote.lot_step > 0.0 ? quote.lot_step : 0.01;
    const double steps = std::floor(raw / step + tolerance);
    const double scale = step_scale(step);
    const double lots = std::round(steps * step * scale) / scale;
    const double smallest = quote.lot_min > step ? quote.lot_min : step;
    if (smallest > lots + tolerance) {
        const double smallest_risk = per_lot * smallest;
        return fail(fmt::format("{}% risk with a {}-point stop is {:.3f} lots, below the broker minimum of {} ({} lot "
                                "would risk {:.2f} in account currency, {:.1f}% of equity)",
                                num(risk_pct), stop_points, raw, num(quote.lot_min), num(smallest), smallest_risk,
                                smallest_risk / equity * 100.0));
    }
    if (quote.lot_max > 0.0 && lots >= quote.lot_max) return quote.lot_max;
    return lots;
}

std::vector<UncheckedCap> check_margin_notional(const bridge::EaRequest& request, double lots,
                                                double max_margin_pct, double max_notional_x,
                                                const bridge::TerminalSnapshot& snapshot) {
    std::vector<UncheckedCap> unchecked;
    if (!std::holds_alternative<bridge::request::Order>(request)) return unchecked;
    if (max_margin_pct > 0.0) {
        if (auto reason = gap_reason(margin_pct_after(snapshot, lots))) {
            unchecked.push_back({"MARGIN_UNKNOWN", "Margin cap", std::move(*reason)});
        }
    }
    if (max_notional_x > 0.0) {
        if (auto reason = gap_reason(notional_multiple_after(snapshot, lots))) {
            unchecked.push_back({"NOTIONAL_UNKNOWN", "Notional cap", std::move(*reason)});
        }
    }
    return unchecked;
}

}  // namespace vostrel::risk
