#pragma once
// The risk monitor's challenge auto-flatten: once per challenge day, when
// today's loss reaches the rules' share of the daily loss limit, every
// position of the challenge's account is closed.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/challenge/challenge_record.hpp"

namespace vostrel::engine {

struct ChallengeFlatten {
    std::string day;     // the challenge day that calls for it
    std::string reason;  // "today's loss 400.00 reached 80% of the challenge's 500.00 daily limit"
};

// Whether the active challenge calls for its auto-flatten now (the day's
// auto-flatten not yet started). Reads only; the caller marks the day.
std::optional<ChallengeFlatten> challenge_flatten_due(const challenge::Challenge& challenge, std::int64_t unix_ms);

}  // namespace vostrel::engine
