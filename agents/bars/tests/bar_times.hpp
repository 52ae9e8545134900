#pragma once
// Broker times and bar series written the way a trader reads them.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "agents/bars/mt_time.hpp"
#include "agents/bars/timed_bar.hpp"

namespace vostrel::bars::testing {

inline std::int64_t at(std::string_view text) {
    const auto seconds = parse_mt_datetime(text);
    if (!seconds) throw std::invalid_argument("not a time: " + std::string(text));
    return *seconds;
}

inline TimedBar sound_bar(std::int64_t t) { return TimedBar{t, 1.1, 1.2, 1.0, 1.15}; }

// Bars every `step` seconds from `first` up to `last` (inclusive).
inline std::vector<TimedBar> bars_every(std::int64_t first, std::int64_t last, std::int64_t step) {
    std::vector<TimedBar> bars;
    for (std::int64_t t = first; t <= last; t += step) bars.push_back(sound_bar(t));
    return bars;
}

inline std::vector<TimedBar> bars_at(const std::vector<std::int64_t>& times) {
    std::vector<TimedBar> bars;
    for (const auto t : times) bars.push_back(sound_bar(t));
    return bars;
}

}  // namespace vostrel::bars::testing
