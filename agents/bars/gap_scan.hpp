#pragma once
// Walks the holes between consecutive stored bars, counts the bars missing
// there while the market was open, and reports the holes long enough to matter.

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/bars/market_hours.hpp"
#include "agents/bars/timed_bar.hpp"

namespace vostrel::bars {

// One scan (and one behind count) walks at most this many bar slots.
inline constexpr std::uint64_t kSlotLimit = 20'000'000;

inline constexpr std::int64_t kWholeSeriesFrom = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kWholeSeriesTo = std::numeric_limits<std::int64_t>::max();

struct Gap {
    std::string from;  // "%Y.%m.%d %H:%M" of from_t
    std::string to;
    std::int64_t from_t = 0;  // first missing bar inside the range
    std::int64_t to_t = 0;    // last missing bar inside the range
    std::uint64_t missing = 0;
    friend bool operator==(const Gap&, const Gap&) = default;
};

struct GapScan {
    std::vector<Gap> gaps;  // in time order
    std::uint64_t missing = 0;
    std::uint64_t holiday_missing = 0;  // expected slots in range that fall on holidays, in any hole
    bool at_least = false;              // stopped at the slot limit: the counts are lower bounds
};

// Scans the holes that touch from_t..to_t (both inclusive) of bars `tf`
// seconds long, sorted by time with distinct times, under the market hours
// learned from the same bars. A hole is judged as a whole (one-minute bars
// need 15 missing, five-minute bars 3, longer bars 1), but only its slots
// inside the range count as missing.
GapScan find_gaps(std::span<const TimedBar> bars, std::int64_t tf, const MarketHours& hours,
                  std::int64_t from_t = kWholeSeriesFrom, std::int64_t to_t = kWholeSeriesTo);

nlohmann::ordered_json gap_json(const Gap& gap);

}  // namespace vostrel::bars
