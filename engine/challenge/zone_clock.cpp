#include "engine/challenge/zone_clock.hpp"

namespace vostrel::challenge {
namespace {

using namespace std::chrono;

constexpr std::int64_t kDayMs = 86'400'000;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// The UTC instant (ms) of `hour`:00 on the n-th Sunday of a month (n = -1: the last one).
std::int64_t sunday_at(int y, unsigned m, int n, int hour) {
    const year_month_day day =
        n > 0 ? year_month_day(year(y) / month(m) / Sunday[static_cast<unsigned>(n)])
              : year_month_day(year(y) / month(m) / Sunday[last]);
    return static_cast<std::int64_t>(sys_days(day).time_since_epoch().count()) * kDayMs + hour * 3'600'000LL;
}

enum class SummerRule { None, UnitedStates, Europe };

struct ZoneOffsets {
    int normal;
    int summer;
    SummerRule rule;
};

ZoneOffsets offsets_of(ChallengeZone zone) {
    switch (zone) {
        case ChallengeZone::NewYork: return {-300, -240, SummerRule::UnitedStates};
        case ChallengeZone::ServerTime: return {120, 180, SummerRule::UnitedStates};
        case ChallengeZone::London: return {0, 60, SummerRule::Europe};
        case ChallengeZone::CentralEurope: return {60, 120, SummerRule::Europe};
        case ChallengeZone::EasternEurope: return {120, 180, SummerRule::Europe};
        case ChallengeZone::Utc: break;
    }
    return {0, 0, SummerRule::None};
}

}  // namespace

int zone_offset(ChallengeZone zone, std::int64_t unix_ms) {
    const ZoneOffsets offsets = offsets_of(zone);
    if (offsets.rule == SummerRule::None) return offsets.normal;
    const std::int64_t days = floor_div(unix_ms, kDayMs);
    constexpr std::int64_t kCalendarDays = 11'967'900;  // about 32,767 years either way
    std::int64_t at = unix_ms;
    if (days > kCalendarDays || days < -kCalendarDays) at = 0;
    const year_month_day date{sys_days{std::chrono::days{floor_div(at, kDayMs)}}};
    if (!date.ok() || int(date.year()) > 32'000 || int(date.year()) < -32'000) return offsets.normal;
    const int y = int(date.year());
    std::int64_t begin = 0;
    std::int64_t end = 0;
    if (offsets.rule == SummerRule::UnitedStates) {
        begin = sunday_at(y, 3, 2, 7);
        end = sunday_at(y, 11, 1, 6);
    } else {
        begin = sunday_at(y, 3, -1, 1);
        end = sunday_at(y, 10, -1, 1);
    }
    return at >= begin && at < end ? offsets.summer : offsets.normal;
}

LocalTime local_time_in(ChallengeZone zone, std::int64_t unix_ms) {
    const std::int64_t local_ms = unix_ms + static_cast<std::int64_t>(zone_offset(zone, unix_ms)) * 60'000;
    LocalTime out;
    out.days = floor_div(local_ms, kDayMs);
    out.ms_of_day = local_ms - out.days * kDayMs;
    out.weekday = weekday{sys_days{std::chrono::days{out.days}}};
    return out;
}

}  // namespace vostrel::challenge
