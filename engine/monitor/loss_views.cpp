#include "engine/monitor/loss_views.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include "core/time.hpp"
#include "engine/monitor/loss_math.hpp"
#include "engine/monitor/loss_tracking.hpp"
#include "engine/monitor/trading_day.hpp"

namespace vostrel::engine {

namespace {

EngineResult<std::uint32_t> count_trades_since(Engine& engine, std::int64_t start_ms) {
    auto db = engine.trading_db.lock();
    auto count = db->query_one(
        "SELECT COUNT(*) FROM commands\nWHERE created_at >= ?1\n"
        "AND (wire LIKE 'BUY|%' OR wire LIKE 'SELL|%')\n"
        "AND state IN ('dispatched', 'done', 'done_late', 'unknown', 'placed')",
        [](const sql::Row& r) { return r.int64(0); }, start_ms);
    if (!count) return std::unexpected(EngineError::database(count.error().message));
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(count->value_or(0), 0, UINT32_MAX));
}

bool in_weekend_window(std::int64_t now_ms) {
    auto local = time::local_time(now_ms);
    if (!local) return false;
    using std::chrono::Friday, std::chrono::Saturday, std::chrono::Sunday;
    if (local->weekday == Friday) return local->hour >= 12;
    if (local->weekday == Saturday) return true;
    if (local->weekday == Sunday) return local->hour < 22;
    return false;
}

}  // namespace

EngineResult<DayStatus> day_tracker_get(Engine& engine, LossCells& cells) {
    const risk::RiskLimits limits = *engine.risk_limits.lock();
    const std::string account = lock_heartbeat(engine).value_or("");
    const std::int64_t now_ms = engine.engine_clock().unix_ms;
    auto start = trading_day_start(limits.day_reset_hour, now_ms);
    if (!start) return std::unexpected(EngineError::database(start.error().message));
    auto trades = count_trades_since(engine, *start);
    if (!trades) return std::unexpected(trades.error());
    auto tracker = cells.day_tracker.lock();
    if (auto rolled = roll_day_tracker(engine, *tracker, limits.day_reset_hour, account); !rolled) {
        return std::unexpected(rolled.error());
    }
    return DayStatus{tracker->day, tracker->start_equity, tracker->equity, tracker->loss_halted, *trades};
}

AccountState account_state_get(Engine& engine, LossCells& cells) {
    const risk::RiskLimits limits = *engine.risk_limits.lock();
    AccountState state = *cells.account_loss_state.lock();
    state.drawdown_pct.reset();
    if (state.equity) {
        if (auto drawdown = drawdown_from(max_loss_reference(state, limits.trail_max_loss), *state.equity)) {
            state.drawdown_pct = round_to(*drawdown, 2);
        }
    }
    state.risk_multiplier = 1.0;
    if (limits.drawdown_ladder) {
        const double d = state.drawdown_pct.value_or(0.0);
        state.risk_multiplier = d >= 15 ? 0.25 : d >= 10 ? 0.5 : d >= 5 ? 0.75 : 1.0;
    }
    const double cap =
        limits.max_risk_per_trade_pct > 0 ? limits.max_risk_per_trade_pct : std::numeric_limits<double>::infinity();
    const double base = limits.default_risk_pct > 0 ? limits.default_risk_pct : std::min(cap, 0.5);
    const double scaled = base * state.risk_multiplier;
    state.sizing_risk_pct = round_to(scaled > cap ? cap : scaled, 3);
    state.weekend_cut = limits.weekend_half_size && in_weekend_window(engine.engine_clock().unix_ms);
    if (state.weekend_cut) {
        state.sizing_risk_pct = round_to(state.sizing_risk_pct / 2.0, 3);
        state.risk_multiplier /= 2.0;
    }
    return state;
}

double account_state_summary(Engine& engine, LossCells& cells) {
    return account_state_get(engine, cells).sizing_risk_pct;
}

std::optional<std::string> account_state_text(const AccountState& state, std::int64_t now_ms) {
    if (state.max_loss_halted) return "maximum loss reached; acknowledge it under Risk limits to trade again";
    if (state.weekly_halted) return "weekly loss limit reached; new orders stop until next week";
    if (state.paused_until_ms && *state.paused_until_ms > now_ms) {
        return state.pause_reason.empty() ? "paused after a run of losses" : state.pause_reason;
    }
    return std::nullopt;
}

}  // namespace vostrel::engine
