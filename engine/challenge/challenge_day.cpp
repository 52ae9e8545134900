#include "engine/challenge/challenge_day.hpp"

#include <algorithm>
#include <chrono>

#include "core/time.hpp"
#include "engine/challenge/challenge_rules.hpp"
#include "engine/challenge/zone_clock.hpp"

namespace vostrel::challenge {
namespace {

constexpr std::int64_t kDayMs = 86'400'000;

// The day key's date as days since 1970-01-01.
std::int64_t trading_day_number(std::int64_t unix_ms, ChallengeZone zone, std::uint32_t reset) {
    const LocalTime local = local_time_in(zone, unix_ms);
    std::int64_t day = local.days;
    if (local.ms_of_day / 1000 - static_cast<std::int64_t>(reset) * 60 < 0) --day;
    if (reset >= 720) ++day;
    return day;
}

}  // namespace

std::string challenge_trading_day(std::int64_t unix_ms, ChallengeZone zone, std::uint32_t reset_minutes) {
    const std::chrono::sys_days day{std::chrono::days{trading_day_number(unix_ms, zone, reset_minutes)}};
    return time::format_date(std::chrono::year_month_day{day});
}

std::int64_t challenge_day_start(std::int64_t unix_ms, ChallengeZone zone, std::uint32_t reset_minutes) {
    std::int64_t day = trading_day_number(unix_ms, zone, reset_minutes);
    if (reset_minutes >= 720) --day;
    const std::int64_t local = day * kDayMs + static_cast<std::int64_t>(reset_minutes) * 60'000;
    auto offset_ms = [zone](std::int64_t at) { return static_cast<std::int64_t>(zone_offset(zone, at)) * 60'000; };
    const std::int64_t u1 = local - offset_ms(local);
    const std::int64_t u2 = local - offset_ms(u1);
    return local - offset_ms(u2);
}

std::int64_t challenge_next_reset(std::int64_t unix_ms, ChallengeZone zone, std::uint32_t reset_minutes) {
    const std::int64_t start = challenge_day_start(unix_ms, zone, reset_minutes);
    return std::max(challenge_day_start(start + 90'000'000, zone, reset_minutes), start + 79'200'000);
}

std::optional<ChallengeDay> today_challenge_day(const Challenge& challenge, std::int64_t unix_ms) {
    if (challenge.state.days.empty()) return std::nullopt;
    const std::string key = challenge_trading_day(unix_ms, challenge.rules.zone, reset_minutes(challenge.rules));
    if (challenge.state.days.back().day != key) return std::nullopt;
    return challenge.state.days.back();
}

}  // namespace vostrel::challenge
