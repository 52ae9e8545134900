#pragma once
// Times of day written "HH:MM" on the 24-hour clock, as the trader types them
// into sessions, schedules and quiet hours.

#include <optional>
#include <string_view>

namespace vostrel::risk {

struct ClockTime {
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59

    int minutes_of_day() const { return hour * 60 + minute; }
    friend auto operator<=>(const ClockTime&, const ClockTime&) = default;
};

// Hours 0-23 and minutes 0-59 of one or two digits each, joined by a colon;
// white space around the whole is ignored. Seconds, "am"/"pm" or any other
// text make it no time at all.
std::optional<ClockTime> parse_clock_time(std::string_view text);

}  // namespace vostrel::risk
