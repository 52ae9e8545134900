#include "agents/settings/mobile_settings.hpp"

namespace vostrel::settings {

namespace {

constexpr std::int64_t ms_per_minute = 60'000;
constexpr std::int64_t minutes_per_day = 1440;

std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

bool kind_switched_on(const PhonePrefs& prefs, std::string_view kind) {
    if (kind == "proposal") return prefs.proposals;
    if (kind == "alert") return prefs.alerts;
    if (kind == "brief") return prefs.brief;
    if (kind == "trade") return prefs.trades;
    if (kind == "report") return prefs.report;
    return true;
}

bool phone_is_quiet(const PhonePrefs& prefs, std::int64_t now_ms) {
    if (!prefs.quiet || prefs.quiet_from == prefs.quiet_to) return false;
    const std::int64_t minutes = floor_div(now_ms, ms_per_minute) + prefs.utc_offset_min;
    const std::int64_t local = (minutes % minutes_per_day + minutes_per_day) % minutes_per_day;
    const std::int64_t from = prefs.quiet_from;
    const std::int64_t to = prefs.quiet_to;
    if (from < to) return local >= from && local < to;
    return local >= from || local < to;
}

}  // namespace

PhonePrefs phone_prefs_of(const MobileSettings& mobile, std::string_view pairing_id) {
    const auto member = mobile.phone_prefs.find(std::string(pairing_id));
    return member == mobile.phone_prefs.end() ? PhonePrefs{} : member->second;
}

bool phone_gets_push(const PhonePrefs& prefs, std::string_view kind, std::int64_t now_ms) {
    if (kind == "critical") return true;
    return kind_switched_on(prefs, kind) && !phone_is_quiet(prefs, now_ms);
}

}  // namespace vostrel::settings
