#include "engine/risk/risk_limits.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/log.hpp"

namespace vostrel::risk {

namespace {

struct Labelled {
    double value;
    std::string_view label;
};

bool is_percent_over(double value) { return value > 100.0; }

// The first value that is not a finite number of 0 or more, as its sentence.
Result<void> non_negative(std::initializer_list<Labelled> values) {
    for (const auto& [value, label] : values) {
        if (!std::isfinite(value) || value < 0.0) return fail(fmt::format("{} must be a number >= 0", label));
    }
    return {};
}

}  // namespace

Result<SessionTimes> parse_session(const Session& session) {
    const bool days_ok = !session.days.empty() &&
                         std::all_of(session.days.begin(), session.days.end(),
                                     [](std::uint32_t day) { return day >= 1 && day <= 7; });
    if (!days_ok) return fail("days must be 1 (Mon) to 7 (Sun)");
    const auto start = parse_clock_time(session.start);
    if (!start) return fail(fmt::format("bad time `{}` (use HH:MM)", session.start));
    const auto end = parse_clock_time(session.end);
    if (!end) return fail(fmt::format("bad time `{}` (use HH:MM)", session.end));
    return SessionTimes{*start, *end};
}

Result<void> validate_risk_limits(const RiskLimits& l) {
    if (!std::isfinite(l.max_lots) || l.max_lots <= 0.0) return fail("max lots must be > 0");
    if (auto ok = non_negative({{l.max_risk_per_trade_pct, "max risk per trade"},
                                {l.max_total_lots, "max total lots"},
                                {l.daily_loss_limit_pct, "daily loss limit"},
                                {l.default_risk_pct, "sizing risk"},
                                {l.max_loss_pct, "maximum loss"},
                                {l.weekly_loss_limit_pct, "weekly loss limit"},
                                {l.max_margin_pct, "margin cap"},
                                {l.max_notional_x, "notional cap"},
                                {l.min_stop_spreads, "stop floor"},
                                {l.slippage_buffer_pct, "slippage buffer"}});
        !ok) {
        return ok;
    }
    if (is_percent_over(l.slippage_buffer_pct)) return fail("the slippage buffer must be 0-100%");
    if (auto ok = non_negative({{l.max_open_risk_pct, "risk across open trades"},
                                {l.max_currency_risk_pct, "risk per currency direction"}});
        !ok) {
        return ok;
    }
    if (is_percent_over(l.max_open_risk_pct) || is_percent_over(l.max_currency_risk_pct)) {
        return fail("the stop-risk limits must be 0-100% of equity");
    }
    if (std::ranges::any_of(std::initializer_list<double>{l.max_risk_per_trade_pct, l.daily_loss_limit_pct,
                                                          l.default_risk_pct, l.max_loss_pct,
                                                          l.weekly_loss_limit_pct, l.max_margin_pct},
                            is_percent_over)) {
        return fail("percentages must be <= 100");
    }
    if (l.default_risk_pct > 5.0) return fail("the sizing risk must be 5% or less; the research supports 0.25-1%");
    if (l.day_reset_hour > 23) return fail("day reset hour must be 0-23");
    for (std::size_t i = 0; i < l.sessions.size(); ++i) {
        if (auto times = parse_session(l.sessions[i]); !times) {
            return fail(fmt::format("session {}: {}", i + 1, times.error().message));
        }
    }
    return {};
}

RiskLimits limits_for_engine(const RiskLimits& stored) {
    auto valid = validate_risk_limits(stored);
    if (valid) return stored;
    log::warn("risk", "risk settings invalid ({}); using defaults", valid.error().message);
    RiskLimits defaults;
    defaults.trading_halted = stored.trading_halted;
    return defaults;
}

}  // namespace vostrel::risk
