#include "core/time.hpp"

#include <fmt/format.h>

#include <array>
#include <ctime>

namespace vostrel::time {
namespace {

using namespace std::chrono;

constexpr std::int64_t ms_per_day = 86'400'000;

// std::chrono::year holds -32767..32767; instants outside cannot be dated.
constexpr std::int64_t first_day = sys_days(year(-32767) / January / 1).time_since_epoch().count();
constexpr std::int64_t last_day = sys_days(year(32767) / December / 31).time_since_epoch().count();

Error out_of_range() { return Error("That time lies too far from today to be shown as a date."); }

std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
    const std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

std::string format_year(int y) {
    return y < 0 ? fmt::format("-{:04}", -y) : fmt::format("{:04}", y);
}

bool all_digits(std::string_view text) {
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

unsigned read_number(std::string_view digits) {
    unsigned value = 0;
    for (const char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
    return value;
}

constexpr std::array<std::string_view, 7> weekday_names = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 7> weekday_short_names = {"Sun", "Mon", "Tue", "Wed",
                                                                  "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> month_names = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 12> month_short_names = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

Result<CivilTime> utc_time(std::int64_t unix_ms) {
    const std::int64_t day = floor_div(unix_ms, ms_per_day);
    if (day < first_day || day > last_day) return std::unexpected(out_of_range());
    const std::int64_t in_day = unix_ms - day * ms_per_day;
    const sys_days date{days(day)};
    CivilTime civil;
    civil.date = Date(date);
    civil.hour = static_cast<int>(in_day / 3'600'000);
    civil.minute = static_cast<int>(in_day / 60'000 % 60);
    civil.second = static_cast<int>(in_day / 1'000 % 60);
    civil.millisecond = static_cast<int>(in_day % 1'000);
    civil.weekday = weekday(date);
    return civil;
}

Result<CivilTime> local_time(std::int64_t unix_ms) {
    const std::int64_t seconds = floor_div(unix_ms, 1'000);
    const auto as_time_t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (localtime_r(&as_time_t, &parts) == nullptr) return std::unexpected(out_of_range());
    const std::int64_t full_year = std::int64_t{parts.tm_year} + 1900;
    if (full_year < -32767 || full_year > 32767) return std::unexpected(out_of_range());
    CivilTime civil;
    civil.date = year(static_cast<int>(full_year)) / month(static_cast<unsigned>(parts.tm_mon + 1)) /
                 day(static_cast<unsigned>(parts.tm_mday));
    civil.hour = parts.tm_hour;
    civil.minute = parts.tm_min;
    civil.second = parts.tm_sec;
    civil.millisecond = static_cast<int>(unix_ms - seconds * 1'000);
    civil.weekday = weekday(static_cast<unsigned>(parts.tm_wday));
    civil.utc_offset_seconds = parts.tm_gmtoff;
    return civil;
}

std::string format_date(const Date& date) {
    return fmt::format("{}-{:02}-{:02}", format_year(static_cast<int>(date.year())),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

Result<std::string> utc_day_key(std::int64_t unix_ms) {
    const Result<CivilTime> civil = utc_time(unix_ms);
    if (!civil) return std::unexpected(civil.error());
    return format_date(civil->date);
}

Result<std::string> local_day_key(std::int64_t unix_ms) {
    const Result<CivilTime> civil = local_time(unix_ms);
    if (!civil) return std::unexpected(civil.error());
    return format_date(civil->date);
}

IsoWeek iso_week(const Date& date) {
    // The ISO week belongs to the year that holds its Thursday.
    const sys_days day_of{date};
    const unsigned iso_weekday = weekday(day_of).iso_encoding();
    const sys_days thursday = day_of - days(iso_weekday - 1) + days(3);
    const year week_year = Date(thursday).year();
    const auto into_year = (thursday - sys_days(week_year / January / 1)).count();
    return {static_cast<int>(week_year), static_cast<unsigned>(into_year / 7 + 1)};
}

std::string iso_week_key(const Date& date) {
    const IsoWeek week = iso_week(date);
    return fmt::format("{}-W{:02}", format_year(week.year), week.week);
}

Result<Date> parse_date(std::string_view text) {
    const bool shaped = text.size() == 10 && text[4] == '-' && text[7] == '-' &&
                        all_digits(text.substr(0, 4)) && all_digits(text.substr(5, 2)) &&
                        all_digits(text.substr(8, 2));
    if (shaped) {
        const Date date = year(static_cast<int>(read_number(text.substr(0, 4)))) /
                          month(read_number(text.substr(5, 2))) / day(read_number(text.substr(8, 2)));
        if (date.ok()) return date;
    }
    return fail("That isn't a date of the form 2026-01-31.");
}

std::int64_t days_from_civil(const Date& date) {
    return sys_days(date).time_since_epoch().count();
}

Result<Date> civil_from_days(std::int64_t day_count) {
    if (day_count < first_day || day_count > last_day) return std::unexpected(out_of_range());
    return Date(sys_days(days(day_count)));
}

std::string_view weekday_name(weekday day) {
    return day.ok() ? weekday_names[day.c_encoding()] : std::string_view();
}

std::string_view weekday_short_name(weekday day) {
    return day.ok() ? weekday_short_names[day.c_encoding()] : std::string_view();
}

std::string_view month_name(month m) {
    return m.ok() ? month_names[static_cast<unsigned>(m) - 1] : std::string_view();
}

std::string_view month_short_name(month m) {
    return m.ok() ? month_short_names[static_cast<unsigned>(m) - 1] : std::string_view();
}

}  // namespace vostrel::time
