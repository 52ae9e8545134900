#pragma once
// Calendar dates of instants (UTC and the computer's own zone), day and ISO
// week keys, English names, and strict reading of "%Y-%m-%d".
// Instants are Unix milliseconds; dates are std::chrono::year_month_day.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vostrel::time {

using Date = std::chrono::year_month_day;

// An instant broken down on some clock: UTC, or local with its UTC offset.
struct CivilTime {
    Date date;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    std::chrono::weekday weekday;
    std::int64_t utc_offset_seconds = 0;  // local = UTC + offset
};

// Both fail for instants whose year lies outside -32767..32767.
Result<CivilTime> utc_time(std::int64_t unix_ms);
// The computer's zone (TZ honoured), daylight saving included.
Result<CivilTime> local_time(std::int64_t unix_ms);

// "%Y-%m-%d": four-digit year (a minus sign before negative years).
std::string format_date(const Date& date);
Result<std::string> utc_day_key(std::int64_t unix_ms);
Result<std::string> local_day_key(std::int64_t unix_ms);

struct IsoWeek {
    int year = 0;       // ISO week-numbering year
    unsigned week = 0;  // 1..53
};
IsoWeek iso_week(const Date& date);
// "%G-W%V", e.g. 2021-01-03 -> "2020-W53".
std::string iso_week_key(const Date& date);

// Strict: exactly "YYYY-MM-DD" naming a real calendar day; nothing around it.
Result<Date> parse_date(std::string_view text);

// Days since 1970-01-01 and back.
std::int64_t days_from_civil(const Date& date);
Result<Date> civil_from_days(std::int64_t days);

// English names whatever the process locale: "Monday"/"Mon", "January"/"Jan".
std::string_view weekday_name(std::chrono::weekday day);
std::string_view weekday_short_name(std::chrono::weekday day);
std::string_view month_name(std::chrono::month month);
std::string_view month_short_name(std::chrono::month month);

}  // namespace vostrel::time
