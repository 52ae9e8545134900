#pragma once
// The trader's risk limits (the "limits" section of the settings): caps and
// switches that every new order passes, and the trading sessions outside
// which new orders are refused. A cap of 0 means there is no such cap.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json_schema.hpp"
#include "core/result.hpp"
#include "engine/risk/clock_time.hpp"

namespace vostrel::risk {

// One trading-session window. Days are 1 (Monday) to 7 (Sunday). An end
// before the start runs past midnight and belongs to the day it opened; an
// end equal to the start covers the whole of each listed day.
struct Session {
    std::vector<std::uint32_t> days;
    std::string start;  // "HH:MM"
    std::string end;    // "HH:MM"
    friend bool operator==(const Session&, const Session&) = default;
};

struct RiskLimits {
    bool trading_halted = false;
    double max_lots = 1.0;
    bool require_stop_loss = true;
    double max_risk_per_trade_pct = 1.0;
    std::uint32_t max_open_positions = 5;
    std::uint32_t max_positions_per_symbol = 2;
    double max_total_lots = 3.0;
    double daily_loss_limit_pct = 3.0;
    bool flatten_on_daily_loss = false;
    std::uint32_t max_trades_per_day = 10;
    std::uint32_t day_reset_hour = 0;
    std::vector<Session> sessions;
    double default_risk_pct = 0.5;
    double max_loss_pct = 10.0;
    bool trail_max_loss = false;
    double weekly_loss_limit_pct = 10.0;
    double max_margin_pct = 30.0;
    double max_notional_x = 5.0;
    double min_stop_spreads = 2.0;
    bool drawdown_ladder = true;
    bool loss_streak_pause = true;
    bool weekend_half_size = true;
    double slippage_buffer_pct = 10.0;
    double max_open_risk_pct = 0.0;
    double max_currency_risk_pct = 0.0;
    friend bool operator==(const RiskLimits&, const RiskLimits&) = default;
};

struct SessionTimes {
    ClockTime start;
    ClockTime end;
};

// The session's two times of day, or "days must be 1 (Mon) to 7 (Sun)" /
// "bad time `{text}` (use HH:MM)".
Result<SessionTimes> parse_session(const Session& session);

// Success, or the sentence of the first rule the limits break.
Result<void> validate_risk_limits(const RiskLimits& limits);

// The limits the engine starts with: the stored ones when they pass
// validation; otherwise the defaults keeping the stored halt switch, with
// the warning "risk settings invalid ({error}); using defaults" logged. The
// stored section itself stays as it is.
RiskLimits limits_for_engine(const RiskLimits& stored);

}  // namespace vostrel::risk

namespace vostrel::json {

template <>
struct Schema<risk::Session> {
    using S = risk::Session;
    static constexpr std::string_view name = "Session";
    static constexpr auto fields = std::tuple{
        required("days", &S::days),
        required("start", &S::start),
        required("end", &S::end),
    };
};

template <>
struct Schema<risk::RiskLimits> {
    using L = risk::RiskLimits;
    static constexpr std::string_view name = "RiskLimits";
    static constexpr auto fields = std::tuple{
        field("trading_halted", &L::trading_halted),
        field("max_lots", &L::max_lots),
        field("require_stop_loss", &L::require_stop_loss),
        field("max_risk_per_trade_pct", &L::max_risk_per_trade_pct),
        field("max_open_positions", &L::max_open_positions),
        field("max_positions_per_symbol", &L::max_positions_per_symbol),
        field("max_total_lots", &L::max_total_lots),
        field("daily_loss_limit_pct", &L::daily_loss_limit_pct),
        field("flatten_on_daily_loss", &L::flatten_on_daily_loss),
        field("max_trades_per_day", &L::max_trades_per_day),
        field("day_reset_hour", &L::day_reset_hour),
        field("sessions", &L::sessions),
        field("default_risk_pct", &L::default_risk_pct),
        field("max_loss_pct", &L::max_loss_pct),
        field("trail_max_loss", &L::trail_max_loss),
        field("weekly_loss_limit_pct", &L::weekly_loss_limit_pct),
        field("max_margin_pct", &L::max_margin_pct),
        field("max_notional_x", &L::max_notional_x),
        field("min_stop_spreads", &L::min_stop_spreads),
        field("drawdown_ladder", &L::drawdown_ladder),
        field("loss_streak_pause", &L::loss_streak_pause),
        field("weekend_half_size", &L::weekend_half_size),
        field("slippage_buffer_pct", &L::slippage_buffer_pct),
        field("max_open_risk_pct", &L::max_open_risk_pct),
        field("max_currency_risk_pct", &L::max_currency_risk_pct),
    };
};

}  // namespace vostrel::json
