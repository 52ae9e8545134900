#pragma once
// When the trader's sessions are open and where the trading day begins, both
// judged on the computer's local clock (TZ honoured, daylight saving included).

#include <cstdint>
#include <string>

#include "core/result.hpp"
#include "engine/risk/risk_limits.hpp"

namespace vostrel::risk {

// Whether the local time of `now_ms` lies inside the session. A session that
// does not parse is never open. The hours after midnight of an overnight
// window belong to the day on which it opened.
bool session_contains(const Session& session, std::int64_t now_ms);

struct TradingDay {
    std::string key;         // "%Y-%m-%d": the local date of now minus the reset hour
    std::int64_t start_ms;   // that date at the reset hour, local time
};

// The trading day holding `now_ms` for a reset hour of 0-23. When the local
// clock shows the start twice, the earlier instant; when it skips it, `now_ms`.
// Fails only for instants the calendar cannot show.
Result<TradingDay> trading_day_start(std::uint32_t reset_hour, std::int64_t now_ms);

}  // namespace vostrel::risk
