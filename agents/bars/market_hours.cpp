#include "agents/bars/market_hours.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace vostrel::bars {
namespace {

// The FX week: closed from Friday 21:00 to Monday 00:59.
constexpr std::size_t kFxFirstOpenHour = 1;
constexpr std::size_t kFxLastOpenHour = 116;
constexpr std::size_t kFxOpenWeekdays = 5;
constexpr std::uint64_t kWeeksToLearn = 4;
constexpr double kOpenShare = 0.3;

constexpr std::int64_t kFirstYear = -32767;
constexpr std::int64_t kLastYear = 32767;

struct CivilDate {
    std::int64_t year;
    std::int64_t month;
    std::int64_t day;
};

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
constexpr std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = floor_div(year, 400);
    const std::int64_t year_of_era = year - era * 400;
    const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

constexpr CivilDate civil_from_days(std::int64_t days) {
    const std::int64_t shifted = days + 719468;
    const std::int64_t era = floor_div(shifted, 146097);
    const std::int64_t day_of_era = shifted - era * 146097;
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t month_index = (5 * day_of_year + 2) / 153;
    const std::int64_t day = day_of_year - (153 * month_index + 2) / 5 + 1;
    const std::int64_t month = month_index < 10 ? month_index + 3 : month_index - 9;
    return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// Gregorian computus (Meeus/Jones/Butcher) as a day count.
constexpr std::int64_t easter_sunday(std::int64_t year) {
    const std::int64_t a = floor_mod(year, 19);
    const std::int64_t b = floor_div(year, 100);
    const std::int64_t c = floor_mod(year, 100);
    const std::int64_t d = floor_div(b, 4);
    const std::int64_t e = floor_mod(b, 4);
    const std::int64_t f = floor_div(b + 8, 25);
    const std::int64_t g = floor_div(b - f + 1, 3);
    const std::int64_t h = floor_mod(19 * a + b - d - g + 15, 30);
    const std::int64_t i = c / 4;
    const std::int64_t k = c % 4;
    const std::int64_t l = floor_mod(32 + 2 * e + 2 * i - h - k, 7);
    const std::int64_t m = (a + 11 * h + 22 * l) / 451;
    const std::int64_t month = (h + l - 7 * m + 114) / 31;
    const std::int64_t day = (h + l - 7 * m + 114) % 31 + 1;
    return days_from_civil(year, month, day);
}

std::size_t slot_count(std::int64_t tf) { return tf < kSecondsPerDay ? kHourSlots : kDaySlots; }

std::int64_t slot_of(bool day_level, std::int64_t t) { return day_level ? weekday_index(t) : hour_of_week(t); }

std::vector<bool> fx_week(std::size_t slots) {
    std::vector<bool> open(slots, false);
    if (slots == kHourSlots) {
        std::fill(open.begin() + kFxFirstOpenHour, open.begin() + kFxLastOpenHour + 1, true);
    } else {
        std::fill(open.begin(), open.begin() + kFxOpenWeekdays, true);
    }
    return open;
}

}  // namespace

MarketHours learn_market_hours(std::span<const TimedBar> bars, std::int64_t tf) {
    MarketHours hours;
    std::vector<std::int64_t> week_numbers;
    week_numbers.reserve(bars.size());
    for (const auto& bar : bars) week_numbers.push_back(week_number(bar.t));
    std::sort(week_numbers.begin(), week_numbers.end());
    hours.weeks = static_cast<std::uint64_t>(
        std::unique(week_numbers.begin(), week_numbers.end()) - week_numbers.begin());

    if (tf >= kSecondsPerWeek) {
        hours.every_week = true;
        hours.learned = true;
        return hours;
    }
    hours.day_level = tf >= kSecondsPerDay;
    const std::size_t slots = slot_count(tf);
    if (hours.weeks < kWeeksToLearn) {
        hours.open_slots = fx_week(slots);
        return hours;
    }

    std::vector<std::set<std::int64_t>> weeks_in_slot(slots);
    for (const auto& bar : bars) {
        weeks_in_slot[static_cast<std::size_t>(slot_of(hours.day_level, bar.t))].insert(week_number(bar.t));
    }
    const auto threshold = std::max<std::uint64_t>(
        static_cast<std::uint64_t>(std::ceil(static_cast<double>(hours.weeks) * kOpenShare)), 1);
    hours.open_slots.reserve(slots);
    for (const auto& weeks : weeks_in_slot) hours.open_slots.push_back(weeks.size() >= threshold);
    hours.learned = true;
    return hours;
}

bool is_market_holiday(std::int64_t t) {
    const std::int64_t day = broker_day(t);
    if (day < days_from_civil(kFirstYear, 1, 1) || day > days_from_civil(kLastYear, 12, 31)) return false;
    const CivilDate date = civil_from_days(day);
    if (date.month == 1 && date.day == 1) return true;
    if (date.month == 12 && (date.day == 24 || date.day == 25 || date.day == 26 || date.day == 31)) return true;
    const std::int64_t easter = easter_sunday(date.year);
    return day == easter - 2 || day == easter + 1;
}

bool slot_is_open(const MarketHours& hours, std::int64_t t) {
    if (hours.every_week) return true;
    const auto slot = static_cast<std::size_t>(slot_of(hours.day_level, t));
    return slot >= hours.open_slots.size() || hours.open_slots[slot];
}

}  // namespace vostrel::bars
