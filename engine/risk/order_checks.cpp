#include "engine/risk/order_checks.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include <fmt/format.h>

#include "core/number_text.hpp"
#include "core/text_unicode.hpp"
#include "core/time.hpp"
#include "engine/bridge/wire_line.hpp"
#include "engine/risk/trading_sessions.hpp"

namespace vostrel::risk {

namespace {

// A stop below this removes the stop in the terminal.
constexpr double no_stop_below = 0.00001;
constexpr double lots_tolerance = 0.000000001;

bool bad_level(const std::optional<double>& price) {
    return price && (!std::isfinite(*price) || *price < 0.0);
}

std::optional<Refusal> check_modify(const bridge::request::Modify& modify, const RiskLimits& limits) {
    if (bad_level(modify.sl) || bad_level(modify.tp)) {
        return make_refusal("INVALID_LEVEL", "a stop or target must be a price of 0 or more");
    }
    if (limits.require_stop_loss && modify.sl && *modify.sl < no_stop_below) {
        return make_refusal("STOP_LOSS_REQUIRED", "removing the stop loss is not allowed");
    }
    return std::nullopt;
}

// "Fri 14:05" on the local clock; empty when the instant cannot be shown.
std::string local_weekday_and_time(std::int64_t unix_ms) {
    const auto civil = time::local_time(unix_ms);
    if (!civil) return {};
    return fmt::format("{} {:02}:{:02}", time::weekday_short_name(civil->weekday), civil->hour,
                       civil->minute);
}

// "14:05" on the local clock; empty when the instant cannot be shown.
std::string local_clock_time(std::int64_t unix_ms) {
    const auto civil = time::local_time(unix_ms);
    if (!civil) return {};
    return fmt::format("{:02}:{:02}", civil->hour, civil->minute);
}

std::optional<Refusal> check_halts(const RiskLimits& limits, const DayView& day,
                                   const AccountView& account, std::int64_t now_ms) {
    if (limits.trading_halted) return make_refusal("TRADING_HALTED", "trading is halted");
    if (day.loss_halted) {
        return make_refusal("DAILY_LOSS_LIMIT",
                            "daily loss limit reached; new orders stop until the next trading day");
    }
    if (account.max_loss_halted) {
        return make_refusal("MAX_LOSS_LIMIT",
                            "maximum loss reached; acknowledge it under Risk limits before trading again");
    }
    if (account.weekly_halted) {
        return make_refusal("WEEKLY_LOSS_LIMIT",
                            "weekly loss limit reached; new orders stop until next week");
    }
    if (account.paused_until_ms && now_ms < *account.paused_until_ms) {
        const std::string reason =
            account.pause_reason.empty() ? std::string("a run of losing trades") : account.pause_reason;
        return make_refusal("LOSS_STREAK_PAUSE",
                            fmt::format("paused after {}; new orders resume {}", reason,
                                        local_weekday_and_time(*account.paused_until_ms)));
    }
    return std::nullopt;
}

std::optional<Refusal> check_order(const bridge::request::Order& order, const RiskLimits& limits,
                                   const DayView& day, const AccountView& account,
                                   const std::vector<Blackout>& blackouts, std::int64_t now_ms) {
    if (auto halted = check_halts(limits, day, account, now_ms)) return halted;
    // Judged as it will go on the wire: a symbol of only separators or
    // control characters would otherwise be sent empty.
    if (bridge::wire_text(order.symbol).empty()) return make_refusal("SYMBOL_REQUIRED", "symbol is empty");
    if (!std::isfinite(order.lots) || order.lots <= 0.0) {
        return make_refusal("INVALID_LOTS", "lot size must be > 0");
    }
    if (order.lots > limits.max_lots + lots_tolerance) {
        return make_refusal("LOTS_ABOVE_LIMIT",
                            fmt::format("{} lots is above the {} lot limit", decimal_sentence_text(order.lots),
                                        decimal_sentence_text(limits.max_lots)));
    }
    if (limits.require_stop_loss && order.sl_points == 0) {
        return make_refusal("STOP_LOSS_REQUIRED", "orders must have a stop loss");
    }
    if (limits.max_trades_per_day != 0 && day.trades_today >= limits.max_trades_per_day) {
        return make_refusal("MAX_TRADES_PER_DAY", fmt::format("{} orders already today (limit {})",
                                                              day.trades_today, limits.max_trades_per_day));
    }
    const bool in_session = std::any_of(limits.sessions.begin(), limits.sessions.end(),
                                        [&](const Session& s) { return session_contains(s, now_ms); });
    if (!limits.sessions.empty() && !in_session) {
        return make_refusal("OUTSIDE_SESSION", "outside your trading sessions");
    }
    const auto blackout = std::find_if(blackouts.begin(), blackouts.end(), [&](const Blackout& b) {
        return blackout_applies(b, order.symbol, now_ms);
    });
    if (blackout != blackouts.end()) {
        const std::string reason = blackout->reason.empty() ? std::string("news blackout") : blackout->reason;
        return make_refusal("NEWS_BLACKOUT",
                            fmt::format("{} (until {})", reason, local_clock_time(blackout->end_ms)));
    }
    return std::nullopt;
}

}  // namespace

std::optional<Refusal> check_order_limits(const bridge::EaRequest& request, const RiskLimits& limits,
                                          const DayView& day, const AccountView& account,
                                          const std::vector<Blackout>& blackouts,
                                          std::int64_t now_ms) {
    if (const auto* modify = std::get_if<bridge::request::Modify>(&request)) return check_modify(*modify, limits);
    if (const auto* order = std::get_if<bridge::request::Order>(&request)) {
        return check_order(*order, limits, day, account, blackouts, now_ms);
    }
    return std::nullopt;
}

}  // namespace vostrel::risk
