#pragma once
// The morning brief's schedule: on or off, the local time it is due, the
// weekdays (1 Monday .. 7 Sunday), the symbols it covers and the lighter
// brief on a quiet day.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json_schema.hpp"
#include "core/result.hpp"

namespace vostrel::settings {

struct BriefSettings {
    bool enabled = true;
    std::string time = "07:00";
    std::vector<std::uint32_t> days{1, 2, 3, 4, 5};
    std::vector<std::string> symbols{"EURUSD", "GBPUSD", "USDJPY", "USDCAD", "XAUUSD"};
    bool quiet_day_light = false;
    friend bool operator==(const BriefSettings&, const BriefSettings&) = default;
};

BriefSettings brief_settings_default();

// The checks of a page save, first failure wins: the time, the days, then
// 1 to 20 symbols once they are trimmed, upper-cased and freed of empty and
// repeated entries. Gives the section to store, with that symbol list.
Result<BriefSettings> validate_brief_settings(BriefSettings brief);

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::BriefSettings> {
    using B = settings::BriefSettings;
    static constexpr std::string_view name = "BriefSettings";
    static settings::BriefSettings defaults() { return settings::brief_settings_default(); }
    static constexpr auto fields = std::tuple{
        field("enabled", &B::enabled),
        field("time", &B::time),
        field("days", &B::days),
        field("symbols", &B::symbols),
        field("quiet_day_light", &B::quiet_day_light),
    };
};

}  // namespace vostrel::json
