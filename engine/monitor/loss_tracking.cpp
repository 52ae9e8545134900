#include "engine/monitor/loss_tracking.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/log.hpp"
#include "engine/challenge/challenge_cell.hpp"
#include "engine/core/replies.hpp"
#include "engine/monitor/emergency.hpp"
#include "engine/monitor/loss_math.hpp"
#include "engine/monitor/loss_store.hpp"
#include "engine/monitor/positions_summary.hpp"
#include "engine/monitor/risk_event.hpp"
#include "engine/monitor/trading_day.hpp"

namespace vostrel::engine {

namespace {

constexpr double kTolerance = 0.000000001;

void log_daily_failure(const EngineError& error) {
    log::error(kEngineLogTarget, "failed to update daily state: {}", error.text());
}

void log_account_failure(const EngineError& error) {
    log::error(kEngineLogTarget, "failed to update account risk state: {}", error.text());
}

// Under the tracker's lock: the day's reading, and the alert when the
// daily limit is reached by it.
EngineResult<std::optional<Alert>> update_day(Engine& engine, LossCells& cells, const risk::RiskLimits& limits,
                                              const std::string& account, double equity) {
    auto tracker = cells.day_tracker.lock();
    if (auto rolled = roll_day_tracker(engine, *tracker, limits.day_reset_hour, account); !rolled) {
        return std::unexpected(rolled.error());
    }
    tracker->equity = equity;
    if (!tracker->start_equity) {
        auto db = engine.trading_db.lock();
        if (auto saved = save_daily_state(*db, tracker->day, account, equity, false); !saved) {
            return std::unexpected(saved.error());
        }
        tracker->start_equity = equity;
    }
    const double start = *tracker->start_equity;
    if (tracker->loss_halted || !(start > 0) || !(limits.daily_loss_limit_pct > 0)) return std::nullopt;
    const double loss_pct = (start - equity) / start * 100.0;
    if (!(loss_pct >= limits.daily_loss_limit_pct - kTolerance)) return std::nullopt;
    // The flag stays set in memory even when the write fails.
    tracker->loss_halted = true;
    auto db = engine.trading_db.lock();
    if (auto saved = save_daily_state(*db, tracker->day, account, start, true); !saved) {
        return std::unexpected(saved.error());
    }
    return Alert{"DAILY_LOSS_LIMIT",
                 fmt::format("Daily loss limit hit: equity {:.2f} is {:.1f}% below today's start {:.2f}. New "
                             "orders are blocked until the next trading day.",
                             equity, loss_pct, start)};
}

void daily_step(Engine& engine, LossCells& cells, const std::string& account, double equity) {
    if (account.empty() || !std::isfinite(equity)) return;
    const risk::RiskLimits limits = *engine.risk_limits.lock();
    auto alert = update_day(engine, cells, limits, account, equity);
    if (!alert) {
        log_daily_failure(alert.error());
        return;
    }
    if (*alert) raise_alerts(engine, {std::move(**alert)});
}

std::optional<double> margin_pct(const bridge::ReplyFields& fields, double equity) {
    const auto margin = btree_str_number(fields, "MARGIN");
    if (!margin || !std::isfinite(*margin) || *margin < 0) return std::nullopt;
    return *margin / equity * 100.0;
}

// Under the account state's lock: the reading, the halts it sets or lifts,
// and their alerts (dropped when the state cannot be written).
EngineResult<std::vector<Alert>> update_account(Engine& engine, LossCells& cells, const std::string& account,
                                                double equity, const bridge::ReplyFields& fields) {
    const risk::RiskLimits limits = *engine.risk_limits.lock();
    const EngineNow now = engine.engine_clock();
    auto day = trading_day_at(now.unix_ms, limits.day_reset_hour);
    if (!day) return std::unexpected(EngineError::database(day.error().message));
    std::vector<Alert> alerts;
    {
        auto state = cells.account_loss_state.lock();
        if (state->account != account) {
            auto stored = [&] {
                auto db = engine.trading_db.lock();
                return load_account_state(*db, account);
            }();
            if (!stored) return std::unexpected(stored.error());
            *state = stored->value_or(AccountState{});
            state->account = account;
        }
        state->equity = equity;
        state->margin_pct = margin_pct(fields, equity);
        bool changed = false;
        if (!state->baseline_equity) {
            state->baseline_equity = equity;
            changed = true;
        }
        if (!state->hwm_equity || equity > *state->hwm_equity) {
            state->hwm_equity = equity;
            changed = true;
        }
        if (state->week != day->week) {
            state->week = day->week;
            state->week_start_equity = equity;
            changed = true;
            if (state->weekly_halted) {
                state->weekly_halted = false;
                alerts.push_back({"WEEKLY_LOSS_LIMIT", "New week: the weekly loss halt is lifted."});
            }
        }
        if (state->paused_until_ms && *state->paused_until_ms <= now.unix_ms) {
            state->paused_until_ms.reset();
            state->pause_reason.clear();
            changed = true;
        }
        const auto reference = max_loss_reference(*state, limits.trail_max_loss);
        const auto drawdown = drawdown_from(reference, equity);
        if (drawdown && !state->max_loss_halted && limits.max_loss_pct > 0 &&
            *drawdown >= limits.max_loss_pct - kTolerance) {
            state->max_loss_halted = true;
            alerts.push_back(
                {"MAX_LOSS_LIMIT",
                 fmt::format("Maximum loss reached: equity {:.2f} is {:.1f}% below {} {:.2f}. New orders are "
                             "blocked until you acknowledge it under Risk limits.",
                             equity, *drawdown, limits.trail_max_loss ? "the high-water mark" : "the baseline",
                             reference.value_or(0.0))});
            changed = true;
        }
        const auto week_open = state->week_start_equity;
        if (!state->weekly_halted && week_open && *week_open > 0 && limits.weekly_loss_limit_pct > 0) {
            const double weekly_pct = (*week_open - equity) / *week_open * 100.0;
            if (weekly_pct >= limits.weekly_loss_limit_pct - kTolerance) {
                state->weekly_halted = true;
                alerts.push_back(
                    {"WEEKLY_LOSS_LIMIT", fmt::format("Weekly loss limit reached: equity {:.2f} is {:.1f}% below the "
                                                      "week's opening {:.2f}. New orders are blocked until next week.",
                                                      equity, weekly_pct, *week_open)});
                changed = true;
            }
        }
        if (changed) {
            auto saved = [&] {
                auto db = engine.trading_db.lock();
                return save_account_state(*db, *state, engine.wall_ms());
            }();
            if (!saved) return std::unexpected(saved.error());
        }
    }
    return alerts;
}

void account_step(Engine& engine, LossCells& cells, const std::string& account, double equity,
                  const bridge::ReplyFields& fields) {
    if (account.empty() || !std::isfinite(equity) || !(equity > 0)) return;
    auto alerts = update_account(engine, cells, account, equity, fields);
    if (!alerts) {
        log_account_failure(alerts.error());
        return;
    }
    raise_alerts(engine, std::move(*alerts));
}

// Runs even when the steps before were skipped; the hook and the alerts go
// out after the challenge cell is released.
void challenge_step(Engine& engine, const bridge::Ack& reply, const std::string& account, double equity) {
    challenge::AccountReading reading;
    reading.equity = equity;
    reading.balance = btree_str_number(reply.fields, "BALANCE");
    reading.open_pl = btree_str_number(reply.fields, "PROFIT");
    // Pending orders do not count.
    if (reply.kind == "SNAPSHOT") {
        reading.positions = static_cast<std::uint32_t>(std::ranges::count_if(reply.records, is_market_position));
    }
    std::vector<Alert> alerts;
    for (auto& [code, message] : challenge::observe_challenge_reading(engine, account, reading)) {
        alerts.push_back({std::move(code), std::move(message)});
    }
    if (!alerts.empty()) raise_alerts(engine, std::move(alerts));
}

}  // namespace

EngineResult<void> roll_day_tracker(Engine& engine, DayTracker& tracker, std::uint32_t day_reset_hour,
                                    std::string_view account) {
    auto today = trading_day_at(engine.engine_clock().unix_ms, day_reset_hour);
    if (!today) return std::unexpected(EngineError::database(today.error().message));
    if (today->day == tracker.day && account == tracker.account) return {};
    if (account.empty()) {
        tracker = DayTracker{};
        tracker.day = today->day;
        return {};
    }
    std::optional<DailyRow> row;
    bool flatten_started = false;
    {
        auto db = engine.trading_db.lock();
        auto read = load_daily_state(*db, today->day, account);
        if (!read) return std::unexpected(read.error());
        row = *read;
        // An unreadable emergency close counts as no flatten started.
        if (auto stored = load_emergency(*db, account); stored && *stored) {
            flatten_started = (*stored)->key == "daily:" + today->day;
        }
    }
    tracker.day = today->day;
    tracker.account = std::string(account);
    tracker.start_equity = row ? std::optional<double>(row->start_equity) : std::nullopt;
    tracker.loss_halted = row && row->loss_halted;
    tracker.flatten_requested = flatten_started;
    tracker.equity.reset();
    return {};
}

void observe_account_reply(Engine& engine, LossCells& cells, const bridge::Ack& reply) {
    if (reply.is_err || (reply.kind != "ACCOUNT" && reply.kind != "SNAPSHOT")) return;
    const auto account = btree_str_get(reply.fields, "ACCOUNT");
    const auto equity = btree_str_number(reply.fields, "EQUITY");
    if (!account || !equity) return;
    daily_step(engine, cells, *account, *equity);
    account_step(engine, cells, *account, *equity, reply.fields);
    challenge_step(engine, reply, *account, *equity);
}

}  // namespace vostrel::engine
