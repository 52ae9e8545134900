#pragma once
// Trading-day and week keys. A trading day begins `day_reset_hour` hours
// after local midnight and carries the date on which it began.

#include <cstdint>
#include <string>

#include "core/result.hpp"

namespace vostrel::engine {

struct TradingDay {
    std::string day;   // "%Y-%m-%d"
    std::string week;  // "%G-W%V" of the day's start
};

// The trading day holding the instant `now_ms`, in the computer's zone.
Result<TradingDay> trading_day_at(std::int64_t now_ms, std::uint32_t day_reset_hour);

// Unix milliseconds at which that trading day began.
Result<std::int64_t> trading_day_start(std::uint32_t day_reset_hour, std::int64_t now_ms);

}  // namespace vostrel::engine
