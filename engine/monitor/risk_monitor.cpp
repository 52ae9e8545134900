#include "engine/monitor/risk_monitor.hpp"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "core/interval.hpp"
#include "core/number_text.hpp"
#include "engine/challenge/challenge_cell.hpp"
#include "engine/core/command_queue.hpp"
#include "engine/core/placed_orders.hpp"
#include "engine/monitor/challenge_flatten.hpp"
#include "engine/monitor/emergency.hpp"
#include "engine/monitor/emergency_step.hpp"
#include "engine/monitor/stop_notices.hpp"
#include "engine/monitor/stop_repair.hpp"
#include "engine/risk/engine_limits.hpp"

namespace vostrel::engine {

namespace {

// The day's flatten once the daily loss limit halted new orders with
// auto-flatten on; marked started before it starts, so it starts once.
std::optional<Emergency> daily_loss_flatten(Engine& engine, const risk::RiskLimits& limits) {
    std::string account;
    std::string day;
    {
        auto tracker = engine.loss.day_tracker.lock();
        if (!tracker->loss_halted || !limits.flatten_on_daily_loss || tracker->flatten_requested ||
            tracker->account.empty()) {
            return std::nullopt;
        }
        tracker->flatten_requested = true;
        account = tracker->account;
        day = tracker->day;
    }
    return start_flatten(engine, account, EmergencyTrigger::DailyLoss, fmt::format("daily:{}", day),
                         fmt::format("today's loss reached the {}% daily limit",
                                     decimal_sentence_text(limits.daily_loss_limit_pct)));
}

// The challenge's flatten, once per challenge day of the connected account's challenge.
std::optional<Emergency> challenge_flatten(Engine& engine) {
    const std::int64_t now = engine.engine_clock().unix_ms;
    if (!challenge::challenge_for_connected_account(engine)) return std::nullopt;
    std::optional<challenge::Challenge> changed;
    std::optional<ChallengeFlatten> due;
    {
        auto cell = engine.active_challenge.lock();
        if (!*cell) return std::nullopt;
        due = challenge_flatten_due(**cell, now);
        if (!due) return std::nullopt;
        (*cell)->state.flattened_day = due->day;
        changed = **cell;
    }
    challenge::notify_challenge_hook(engine, *changed);
    return start_flatten(engine, changed->account, EmergencyTrigger::Challenge, fmt::format("challenge:{}", due->day),
                         due->reason);
}

}  // namespace

void risk_tick(Engine& engine, std::stop_token stop) {
    if (!ea_online(engine)) return;
    // Only the reply matters: the reply observer updates the loss state from it.
    (void)enqueue_and_wait(engine, std::nullopt, bridge::request::Account{}, "risk", std::nullopt, stop);
    if (stop.stop_requested()) return;
    const risk::RiskLimits limits = risk::risk_limits_get(engine);

    std::optional<Emergency> started = daily_loss_flatten(engine, limits);
    if (!started) started = challenge_flatten(engine);

    drive_emergency_close(engine, std::move(started), stop);
    if (stop.stop_requested()) return;
    reconcile_placed_orders(engine);
    protect_positions(engine);
    report_positions_without_stop(engine);
}

void run_risk_monitor(Engine& engine, std::chrono::milliseconds period, std::stop_token stop) {
    Interval interval(period, MissedTicks::delay);
    while (interval.tick(stop)) risk_tick(engine, stop);
}

}  // namespace vostrel::engine
