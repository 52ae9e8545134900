#pragma once
// The one way broker times and timeframe codes are read and written. Broker
// times are the broker's wall clock read as if it were UTC, in seconds since
// 1970; nothing here converts between zones.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "agents/history/history_store.hpp"

namespace vostrel::bars {

struct Timeframe {
    std::string_view code;
    std::int64_t seconds;
};

// The only timeframes the system knows, shortest first (there is no monthly one).
inline constexpr std::array<Timeframe, 8> kTimeframes{{
    {"M1", 60},
    {"M5", 300},
    {"M15", 900},
    {"M30", 1800},
    {"H1", 3600},
    {"H4", 14400},
    {"D1", 86400},
    {"W1", 604800},
}};

// Reads "%Y.%m.%d %H:%M:%S", "%Y.%m.%d %H:%M" or "%Y.%m.%d" after trimming and
// turning "T" into a blank and "-" into "." (so ISO dates read too). Nothing
// for a text that is not exactly one of those with a real calendar date.
std::optional<std::int64_t> parse_mt_datetime(std::string_view text);

// "%Y.%m.%d %H:%M" of a second count; "" for years outside 0000..9999.
std::string format_mt_time(std::int64_t seconds);

// The bar length of a code, ASCII case ignored ("m15" -> 900); nothing for
// anything else, blanks included.
std::optional<std::int64_t> timeframe_secs(std::string_view code);

// The stored broker clock offset from UTC (broker time = UTC + offset).
// Takes the store's lock: the caller must not hold it.
std::optional<std::int64_t> broker_offset_secs(history::HistoryStore& store);

}  // namespace vostrel::bars
