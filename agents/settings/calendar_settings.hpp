#pragma once
// The weekly economic-calendar feed and the news blackouts opened around its
// events.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/json_schema.hpp"
#include "core/result.hpp"

namespace vostrel::settings {

struct CalendarSettings {
    bool enabled = true;
    std::string url = "https://nfs.faireconomy.media/ff_calendar_thisweek.json";
    bool auto_blackouts = true;
    std::uint32_t minutes_before = 10;
    std::uint32_t minutes_after = 15;
    friend bool operator==(const CalendarSettings&, const CalendarSettings&) = default;
};

// Whether an outside address may be fetched: success, or the reason it may not.
using OutboundCheck = std::function<Result<void>(std::string_view address)>;

// The checks of a page save, first failure wins: the address starts with
// "https://" (white space around it ignored), passes the outbound check
// ("calendar URL refused: {reason}"), and both blackout margins are at most
// 240 minutes. The feed's fetch checks the address again each time.
Result<void> validate_calendar_settings(const CalendarSettings& calendar, const OutboundCheck& outbound);

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::CalendarSettings> {
    using C = settings::CalendarSettings;
    static constexpr std::string_view name = "CalendarSettings";
    static constexpr auto fields = std::tuple{
        field("enabled", &C::enabled),
        field("url", &C::url),
        field("auto_blackouts", &C::auto_blackouts),
        field("minutes_before", &C::minutes_before),
        field("minutes_after", &C::minutes_after),
    };
};

}  // namespace vostrel::json
