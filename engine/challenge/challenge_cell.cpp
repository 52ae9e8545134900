#include "engine/challenge/challenge_cell.hpp"

#include <utility>

#include "engine/challenge/challenge_day.hpp"
#include "engine/challenge/challenge_rules.hpp"

namespace vostrel::challenge {

std::optional<Challenge> challenge_get(engine::Engine& engine) { return *engine.active_challenge.lock(); }

void set_challenge(engine::Engine& engine, std::optional<Challenge> challenge) {
    *engine.active_challenge.lock() = std::move(challenge);
}

void notify_challenge_hook(engine::Engine& engine, const Challenge& challenge) {
    engine::ChallengeHook hook = *engine.challenge_hook.lock();
    if (hook) hook(challenge);
}

std::optional<Challenge> challenge_for_connected_account(engine::Engine& engine) {
    auto challenge = challenge_get(engine);
    if (!challenge) return std::nullopt;
    const std::optional<std::string> account = engine::current_account(engine);
    if (!account || challenge->account != *account) return std::nullopt;
    return challenge;
}

void mark_challenge_day_traded(engine::Engine& engine) {
    std::optional<Challenge> changed;
    {
        auto cell = engine.active_challenge.lock();
        if (*cell && (*cell)->state.status == "active" && !(*cell)->state.days.empty()) {
            Challenge& challenge = **cell;
            const std::string today = challenge_trading_day(engine.engine_clock().unix_ms, challenge.rules.zone,
                                                            reset_minutes(challenge.rules));
            ChallengeDay& last = challenge.state.days.back();
            if (last.day == today && !last.traded) {
                last.traded = true;
                changed = challenge;
            }
        }
    }
    if (changed) notify_challenge_hook(engine, *changed);
}

std::vector<std::pair<std::string, std::string>> observe_challenge_reading(engine::Engine& engine,
                                                                         const std::string& account,
                                                                         const AccountReading& reading) {
    std::optional<Challenge> changed;
    ChallengeEvaluation evaluation;
    {
        auto cell = engine.active_challenge.lock();
        if (*cell && (*cell)->account == account) {
            evaluation = evaluate_challenge(**cell, engine.engine_clock().unix_ms, reading);
            if (evaluation.changed) changed = **cell;
        }
    }
    if (changed) notify_challenge_hook(engine, *changed);
    return std::move(evaluation.events);
}

}  // namespace vostrel::challenge
