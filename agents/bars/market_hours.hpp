#pragma once
// Which bars of a price series ought to exist: the hours (or weekdays) in
// which its market trades, learned from its own bars, and the market holidays
// on which nothing is expected. Broker times are taken as they are, with no
// time zone: weekday 0 is Monday and a week begins on Monday 00:00.

#include <cstdint>
#include <span>
#include <vector>

#include "agents/bars/timed_bar.hpp"

namespace vostrel::bars {

inline constexpr std::int64_t kSecondsPerDay = 86400;
inline constexpr std::int64_t kSecondsPerWeek = 7 * kSecondsPerDay;
inline constexpr std::size_t kHourSlots = 168;
inline constexpr std::size_t kDaySlots = 7;

// Division and remainder rounding towards minus infinity, so times before
// 1970 fall on the right day.
constexpr std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && ((value < 0) != (divisor < 0))) ? quotient - 1 : quotient;
}
constexpr std::int64_t floor_mod(std::int64_t value, std::int64_t divisor) {
    return value - floor_div(value, divisor) * divisor;
}

constexpr std::int64_t broker_day(std::int64_t t) { return floor_div(t, kSecondsPerDay); }
// 0 is Monday, 6 Sunday (1 January 1970 was a Thursday).
constexpr std::int64_t weekday_index(std::int64_t t) { return floor_mod(broker_day(t) + 3, 7); }
// weekday x 24 + hour, 0..167.
constexpr std::int64_t hour_of_week(std::int64_t t) {
    return weekday_index(t) * 24 + floor_mod(t, kSecondsPerDay) / 3600;
}
// Weeks counted from Monday 29 December 1969; the day count keeps it free of overflow.
constexpr std::int64_t week_number(std::int64_t t) { return floor_div(broker_day(t) + 3, 7); }

struct MarketHours {
    // One flag per hour-of-week slot (bars shorter than a day), per weekday
    // (daily bars) or none at all (weekly bars).
    std::vector<bool> open_slots;
    std::uint64_t weeks = 0;  // distinct weeks among the bars
    bool day_level = false;   // the slots are weekdays
    bool every_week = false;  // weekly bars: every bar slot is expected
    bool learned = false;     // from the series' own bars, not the FX-week fallback
    friend bool operator==(const MarketHours&, const MarketHours&) = default;
};

// The trading slots of a series of bars `tf` seconds long (sorted by time,
// never empty). Fewer than 4 distinct weeks are too few to learn from: the
// FX week (Monday 01:00 to Friday 20:59, or Monday to Friday) stands in.
MarketHours learn_market_hours(std::span<const TimedBar> bars, std::int64_t tf);

// 1 January, 24/25/26/31 December, Good Friday and Easter Monday (Gregorian
// Easter). Dates outside the calendar's range (years beyond +-32767) are none.
bool is_market_holiday(std::int64_t t);

// is_market_holiday that remembers the answer for the last day asked, for
// walks that visit many slots of the same day.
class HolidayMemo {
public:
    bool operator()(std::int64_t t) {
        const std::int64_t day = broker_day(t);
        if (!known_ || day != day_) {
            known_ = true;
            day_ = day;
            holiday_ = is_market_holiday(t);
        }
        return holiday_;
    }

private:
    bool known_ = false;
    std::int64_t day_ = 0;
    bool holiday_ = false;
};

// Whether the market trades in the slot of t; a slot the model has no flag
// for counts as open.
bool slot_is_open(const MarketHours& hours, std::int64_t t);

}  // namespace vostrel::bars
