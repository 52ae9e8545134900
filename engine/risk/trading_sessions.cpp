#include "engine/risk/trading_sessions.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "core/time.hpp"

namespace vostrel::risk {

namespace {

constexpr std::int64_t ms_per_minute = 60'000;
constexpr std::int64_t ms_per_hour = 3'600'000;
constexpr std::int64_t ms_per_day = 86'400'000;

bool lists_day(const Session& session, unsigned iso_day) {
    return std::find(session.days.begin(), session.days.end(), iso_day) != session.days.end();
}

std::int64_t ms_of_day(const time::CivilTime& civil) {
    return civil.hour * ms_per_hour + civil.minute * ms_per_minute + civil.second * 1'000LL +
           civil.millisecond;
}

}  // namespace

bool session_contains(const Session& session, std::int64_t now_ms) {
    const auto times = parse_session(session);
    if (!times) return false;
    const auto today = time::local_time(now_ms);
    const auto yesterday = time::local_time(now_ms - ms_per_day);
    if (!today || !yesterday) return false;

    const std::int64_t t = ms_of_day(*today);
    const std::int64_t start = times->start.minutes_of_day() * ms_per_minute;
    const std::int64_t end = times->end.minutes_of_day() * ms_per_minute;
    const bool today_listed = lists_day(session, today->weekday.iso_encoding());
    if (start == end) return today_listed;
    if (start < end) return today_listed && start <= t && t < end;
    const bool yesterday_listed = lists_day(session, yesterday->weekday.iso_encoding());
    return (today_listed && t >= start) || (yesterday_listed && t < end);
}

Result<TradingDay> trading_day_start(std::uint32_t reset_hour, std::int64_t now_ms) {
    const auto shifted = time::local_time(now_ms - std::int64_t{reset_hour} * ms_per_hour);
    if (!shifted) return std::unexpected(shifted.error());

    // The wanted wall-clock reading, counted as if local time were UTC.
    const std::int64_t wall_ms =
        time::days_from_civil(shifted->date) * ms_per_day + std::int64_t{reset_hour} * ms_per_hour;

    // A zone changes its offset at most once around one day here; the
    // offsets in force a day either side cover both readings of a repeated
    // hour. An instant is a reading of the wall time when its own offset
    // maps it back there.
    std::array<std::int64_t, 2> offsets{};
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const auto probe = time::local_time(wall_ms + (i == 0 ? -ms_per_day : ms_per_day));
        if (!probe) return std::unexpected(probe.error());
        offsets[i] = probe->utc_offset_seconds * 1'000;
    }
    std::optional<std::int64_t> earliest;
    for (const std::int64_t offset : offsets) {
        const std::int64_t candidate = wall_ms - offset;
        const auto civil = time::local_time(candidate);
        if (!civil || civil->utc_offset_seconds * 1'000 != offset) continue;
        if (!earliest || candidate < *earliest) earliest = candidate;
    }
    return TradingDay{time::format_date(shifted->date), earliest.value_or(now_ms)};
}

}  // namespace vostrel::risk
