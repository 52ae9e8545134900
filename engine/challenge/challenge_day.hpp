#pragma once
// The challenge day: which one an instant belongs to, when it began, when
// the next one begins, and the challenge's record of it.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/challenge/challenge_record.hpp"

namespace vostrel::challenge {

// The day key "%Y-%m-%d": with a reset at or after 12:00 a day carries the
// date of the day after it began.
std::string challenge_trading_day(std::int64_t unix_ms, ChallengeZone zone, std::uint32_t reset_minutes);

// The UTC instant (ms) at which the challenge day holding `unix_ms` began.
std::int64_t challenge_day_start(std::int64_t unix_ms, ChallengeZone zone, std::uint32_t reset_minutes);

// The start of the day after the one holding `unix_ms` (22 to 25 hours on).
std::int64_t challenge_next_reset(std::int64_t unix_ms, ChallengeZone zone, std::uint32_t reset_minutes);

// The challenge's last day record when it is the record of the instant's day.
std::optional<ChallengeDay> today_challenge_day(const Challenge& challenge, std::int64_t unix_ms);

}  // namespace vostrel::challenge
