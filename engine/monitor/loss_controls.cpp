#include "engine/monitor/loss_controls.hpp"

#include <optional>

#include <fmt/format.h>

#include "core/log.hpp"
#include "core/time.hpp"
#include "engine/monitor/loss_store.hpp"
#include "engine/monitor/loss_tracking.hpp"
#include "engine/monitor/risk_event.hpp"

namespace vostrel::engine {

namespace {

std::unexpected<Error> no_account() {
    return fail("NO_ACCOUNT",
                "no MetaTrader account is known yet; wait until the Expert Advisor has connected and try again");
}

std::unexpected<Error> as_failure(const EngineError& error) { return fail(error.text()); }

// The account state of the current account, loaded into an empty cell.
Result<void> ensure_account_loaded(Engine& engine, AccountState& state) {
    if (!state.account.empty()) return {};
    const auto account = current_account(engine);
    if (!account) return no_account();
    auto db = engine.trading_db.lock();
    auto stored = load_account_state(*db, *account);
    if (!stored) return as_failure(stored.error());
    state = stored->value_or(AccountState{});
    state.account = *account;
    return {};
}

}  // namespace

std::string pause_text(const std::string& reason, std::int64_t until_ms) {
    std::string when;
    if (auto local = time::local_time(until_ms)) {
        when = fmt::format("{} {:02}:{:02}", time::weekday_short_name(local->weekday), local->hour, local->minute);
    }
    return fmt::format("Paused after {}: new orders resume {}.", reason, when);
}

Result<void> clear_loss_halt(Engine& engine, LossCells& cells) {
    const std::uint32_t reset_hour = engine.risk_limits.lock()->day_reset_hour;
    auto tracker = cells.day_tracker.lock();
    if (tracker->account.empty()) {
        const auto account = current_account(engine);
        if (!account) return no_account();
        if (auto rolled = roll_day_tracker(engine, *tracker, reset_hour, *account); !rolled) {
            return as_failure(rolled.error());
        }
    }
    const auto new_start = tracker->equity ? tracker->equity : tracker->start_equity;
    // With no equity known at all there is no start to move; storing 0 would
    // switch the daily limit off for the rest of the day.
    if (new_start) {
        auto db = engine.trading_db.lock();
        if (auto saved = save_daily_state(*db, tracker->day, tracker->account, *new_start, false); !saved) {
            return as_failure(saved.error());
        }
        tracker->start_equity = new_start;
    }
    tracker->loss_halted = false;
    tracker->flatten_requested = false;
    return {};
}

Result<void> pause_after_loss_streak(Engine& engine, LossCells& cells, bool on, std::int64_t until_ms,
                                     std::string reason) {
    auto state = cells.account_loss_state.lock();
    if (auto loaded = ensure_account_loaded(engine, *state); !loaded) return loaded;
    bool is_new = false;
    if (on) {
        is_new = state->paused_until_ms != until_ms;
        state->paused_until_ms = until_ms;
        state->pause_reason = reason;
    } else {
        state->paused_until_ms.reset();
        state->pause_reason.clear();
    }
    {
        auto db = engine.trading_db.lock();
        if (auto saved = save_account_state(*db, *state, engine.wall_ms()); !saved) return as_failure(saved.error());
    }
    if (on && is_new) emit_risk_event(engine, "LOSS_STREAK_PAUSE", pause_text(reason, until_ms));
    return {};
}

Result<void> acknowledge_max_loss(Engine& engine, LossCells& cells) {
    double logged_base = 0.0;
    {
        auto state = cells.account_loss_state.lock();
        if (auto loaded = ensure_account_loaded(engine, *state); !loaded) return loaded;
        const auto base = state->equity ? state->equity : state->baseline_equity;
        state->baseline_equity = base;
        state->hwm_equity = base;
        state->max_loss_halted = false;
        auto db = engine.trading_db.lock();
        if (auto saved = save_account_state(*db, *state, engine.wall_ms()); !saved) return as_failure(saved.error());
        logged_base = base.value_or(0.0);
    }
    log::warn(kEngineLogTarget, "Maximum-loss halt acknowledged; the loss baseline is now {:.2f}", logged_base);
    return {};
}

}  // namespace vostrel::engine
