#pragma once
// Price bars for the BARS command. The history is made up, but made up the
// same way on every call: a bar's prices depend only on the seed, the symbol
// and its time, shifted so the newest bar ends at the live bid. Pages asked
// for one after another therefore fit together.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tools/ea-sim/symbols.hpp"

namespace vostrel::ea_sim {

// How many bars the terminal holds per series; TOTAL in the reply.
inline constexpr std::uint32_t kBarsAvailable = 10000;

struct Bar {
    std::int64_t time = 0;  // broker seconds of the bar's open
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    std::int64_t volume = 0;
};

// M1, M5, M15, M30, H1, H4, D1, W1 in either letter case; nothing otherwise.
std::optional<std::int64_t> timeframe_seconds(std::string_view timeframe);

// `count` bars skipping the `shift` newest, oldest first; fewer when the
// series runs out.
std::vector<Bar> make_bars(const SymbolSpec& spec, double live_bid, std::int64_t timeframe_s, std::uint32_t count,
                           std::uint32_t shift, std::int64_t now_broker_s, std::uint64_t seed);

}  // namespace vostrel::ea_sim
