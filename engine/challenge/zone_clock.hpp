#pragma once
// The fixed clocks a challenge can run on: their summer-time rules and the
// local calendar time of an instant on them.

#include <chrono>
#include <cstdint>

#include "engine/challenge/challenge_record.hpp"

namespace vostrel::challenge {

// Offset from UTC in minutes at a UTC instant (ms). An instant whose year
// the calendar cannot hold counts as 1970-01-01 00:00 UTC.
int zone_offset(ChallengeZone zone, std::int64_t unix_ms);

struct LocalTime {
    std::int64_t days = 0;       // local date as days since 1970-01-01
    std::int64_t ms_of_day = 0;  // 0 .. 86,399,999
    std::chrono::weekday weekday;
};

// The instant moved by the zone's offset, split with floor division.
LocalTime local_time_in(ChallengeZone zone, std::int64_t unix_ms);

}  // namespace vostrel::challenge
