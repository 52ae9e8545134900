#include "engine/challenge/challenge_cell.hpp"

#include <utility>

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
    const std::optional<std::string> account = engine::current_account(engine);
    if (!account) return std::nullopt;
    auto challenge = challenge_get(engine);
    if (!challenge || challenge->account != *account) return std::nullopt;
    return challenge;
}

void mark_challenge_day_traded(engine::Engine&) {}

}  // namespace vostrel::challenge
