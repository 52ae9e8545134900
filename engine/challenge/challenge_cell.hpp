#pragma once
// The engine's current challenge: copies out, whole replacement, the change
// hook, and the challenge of the connected account.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/challenge/challenge_evaluation.hpp"
#include "engine/challenge/challenge_record.hpp"
#include "engine/core/engine.hpp"

namespace vostrel::challenge {

std::optional<Challenge> challenge_get(engine::Engine& engine);
void set_challenge(engine::Engine& engine, std::optional<Challenge> challenge);
// Takes the hook out of its cell, releases the cell, then calls it; nothing
// happens without a hook.
void notify_challenge_hook(engine::Engine& engine, const Challenge& challenge);
// The challenge only when it runs on the connected account (the bound
// account, else the heartbeat's).
std::optional<Challenge> challenge_for_connected_account(engine::Engine& engine);
// After a filled order: marks today's challenge day as traded when the
// challenge is active and today's record is its last day, then tells the hook.
void mark_challenge_day_traded(engine::Engine& engine);
// The challenge step of an account reading: evaluates the engine's
// challenge when it runs on `account`, under the cell's lock, then hands a
// copy of a changed challenge to the hook. Returns the (code, sentence)
// events for the caller to raise.
std::vector<std::pair<std::string, std::string>> observe_challenge_reading(engine::Engine& engine,
                                                                         const std::string& account,
                                                                         const AccountReading& reading);

}  // namespace vostrel::challenge
