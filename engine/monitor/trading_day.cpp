#include "engine/monitor/trading_day.hpp"

#include "core/time.hpp"

namespace vostrel::engine {

namespace {
constexpr std::int64_t kHourMs = 3'600'000;
}

Result<TradingDay> trading_day_at(std::int64_t now_ms, std::uint32_t day_reset_hour) {
    // The zone's offset is taken at the shifted instant, so a change of
    // daylight saving between the two is honoured.
    auto local = time::local_time(now_ms - static_cast<std::int64_t>(day_reset_hour) * kHourMs);
    if (!local) return std::unexpected(local.error());
    return TradingDay{time::format_date(local->date), time::iso_week_key(local->date)};
}

Result<std::int64_t> trading_day_start(std::uint32_t day_reset_hour, std::int64_t now_ms) {
    const std::int64_t reset_ms = static_cast<std::int64_t>(day_reset_hour) * kHourMs;
    auto local = time::local_time(now_ms - reset_ms);
    if (!local) return std::unexpected(local.error());
    const std::int64_t local_midnight_as_utc = time::days_from_civil(local->date) * 86'400'000;
    // Midnight of that local date in UTC terms, with the offset of the day's
    // start, then the reset hour; a further offset check covers the hours
    // where daylight saving changes.
    std::int64_t start = local_midnight_as_utc - local->utc_offset_seconds * 1000 + reset_ms;
    if (auto at_start = time::local_time(start);
        at_start && at_start->utc_offset_seconds != local->utc_offset_seconds) {
        start = local_midnight_as_utc - at_start->utc_offset_seconds * 1000 + reset_ms;
    }
    return start;
}

}  // namespace vostrel::engine
