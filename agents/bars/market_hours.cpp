#include "agents/bars/market_hours.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/time.hpp"

namespace vostrel::bars {
namespace {

// The FX week: closed from Friday 21:00 to Monday 00:59.
constexpr std::size_t kFxFirstOpenHour = 1;
constexpr std::size_t kFxLastOpenHour = 116;
constexpr std::size_t kFxOpenWeekdays = 5;
constexpr std::uint64_t kWeeksToLearn = 4;
constexpr double kOpenShare = 0.3;

// Gregorian computus (Meeus/Jones/Butcher) as a day count.
std::int64_t easter_sunday(std::int64_t year) {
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
    return time::days_from_civil(time::Date{std::chrono::year(static_cast<int>(year)),
                                             std::chrono::month(static_cast<unsigned>(month)),
                                             std::chrono::day(static_cast<unsigned>(day))});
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
    const auto date = time::civil_from_days(day);
    if (!date) return false;
    const auto month = static_cast<unsigned>(date->month());
    const auto day_of_month = static_cast<unsigned>(date->day());
    if (month == 1 && day_of_month == 1) return true;
    if (month == 12 && (day_of_month == 24 || day_of_month == 25 || day_of_month == 26 || day_of_month == 31)) {
        return true;
    }
    const std::int64_t easter = easter_sunday(static_cast<int>(date->year()));
    return day == easter - 2 || day == easter + 1;
}

bool slot_is_open(const MarketHours& hours, std::int64_t t) {
    if (hours.every_week) return true;
    const auto slot = static_cast<std::size_t>(slot_of(hours.day_level, t));
    return slot >= hours.open_slots.size() || hours.open_slots[slot];
}

}  // namespace vostrel::bars
