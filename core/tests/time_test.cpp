#include "core/time.hpp"

#include <date/date.h>
#include <date/iso_week.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/clock.hpp"

namespace vostrel::time {
namespace {

using namespace std::chrono;

// Sets TZ for one test and puts the previous value back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* current = std::getenv("TZ")) previous_ = current;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (previous_) {
            setenv("TZ", previous_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> previous_;
};

TEST(TimeClocks, ManualClocksMoveOnlyWhenTold) {
    ManualWallClock wall(1'000);
    ManualMonotonicClock monotonic;
    const WallClock& wall_view = wall;
    const MonotonicClock& monotonic_view = monotonic;
    const auto start = monotonic_view.now();

    wall.advance(milliseconds(250));
    monotonic.advance(seconds(5));
    EXPECT_EQ(wall_view.now_ms(), 1'250);
    EXPECT_EQ(monotonic_view.now() - start, seconds(5));

    wall.set_ms(42);
    monotonic.set(start - seconds(1));
    EXPECT_EQ(wall_view.now_ms(), 42);
    EXPECT_EQ(monotonic_view.now() - start, seconds(-1));
}

TEST(TimeClocks, ManualClocksTakeAdvancesFromManyThreads) {
    ManualWallClock wall;
    ManualMonotonicClock monotonic;
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 1000; ++i) {
                    wall.advance(milliseconds(1));
                    monotonic.advance(microseconds(1));
                }
            });
        }
    }
    EXPECT_EQ(wall.now_ms(), 4'000);
    EXPECT_EQ(monotonic.now().time_since_epoch(), milliseconds(4));
}

TEST(TimeClocks, SystemClocksReadTheMachine) {
    const SystemWallClock wall;
    const SystemMonotonicClock monotonic;
    EXPECT_GT(wall.now_ms(), 1'600'000'000'000);  // after 2020
    const auto first = monotonic.now();
    EXPECT_GE(monotonic.now(), first);
}

struct UtcRow {
    std::int64_t unix_ms;
    std::string day_key;
    int hour, minute, second, millisecond;
    weekday day_of_week;
};

TEST(TimeCalendar, UtcBreakdown) {
    const std::vector<UtcRow> rows = {
        {0, "1970-01-01", 0, 0, 0, 0, Thursday},
        {-1, "1969-12-31", 23, 59, 59, 999, Wednesday},
        {951'831'906'789, "2000-02-29", 13, 45, 6, 789, Tuesday},
        {1'609'459'199'999, "2020-12-31", 23, 59, 59, 999, Thursday},
    };
    for (const UtcRow& row : rows) {
        const Result<CivilTime> t = utc_time(row.unix_ms);
        ASSERT_TRUE(t.has_value()) << row.unix_ms;
        EXPECT_EQ(format_date(t->date), row.day_key) << row.unix_ms;
        EXPECT_EQ(t->hour, row.hour) << row.unix_ms;
        EXPECT_EQ(t->minute, row.minute) << row.unix_ms;
        EXPECT_EQ(t->second, row.second) << row.unix_ms;
        EXPECT_EQ(t->millisecond, row.millisecond) << row.unix_ms;
        EXPECT_EQ(t->weekday, row.day_of_week) << row.unix_ms;
        EXPECT_EQ(t->utc_offset_seconds, 0);
        EXPECT_EQ(utc_day_key(row.unix_ms).value(), row.day_key);
    }
}

TEST(TimeCalendar, InstantsBeyondTheCalendarFailWithASentence) {
    for (const std::int64_t ms : {std::numeric_limits<std::int64_t>::max(),
                                  std::numeric_limits<std::int64_t>::min()}) {
        const Result<CivilTime> utc = utc_time(ms);
        ASSERT_FALSE(utc.has_value());
        EXPECT_EQ(utc.error().message, "That time lies too far from today to be shown as a date.");
        EXPECT_FALSE(local_day_key(ms).has_value());
    }
}

struct LocalRow {
    std::int64_t unix_ms;
    std::string day_key;
    int hour, minute;
    std::int64_t offset_seconds;
};

TEST(TimeCalendar, LocalTimeFollowsDaylightSavingChanges) {
    const ScopedTimeZone zone("America/New_York");
    const std::vector<LocalRow> rows = {
        {1'615'696'200'000, "2021-03-13", 23, 30, -5 * 3600},  // 04:30 UTC, day before the change
        {1'615'705'199'000, "2021-03-14", 1, 59, -5 * 3600},   // last second of EST
        {1'615'705'200'000, "2021-03-14", 3, 0, -4 * 3600},    // first second of EDT
        {1'636'263'000'000, "2021-11-07", 1, 30, -4 * 3600},   // 01:30 EDT
        {1'636'266'600'000, "2021-11-07", 1, 30, -5 * 3600},   // the repeated 01:30, now EST
        {1'636'347'540'000, "2021-11-07", 23, 59, -5 * 3600},  // a fixed -4h would say Nov 8
        {1'636'347'600'000, "2021-11-08", 0, 0, -5 * 3600},
    };
    for (const LocalRow& row : rows) {
        const Result<CivilTime> t = local_time(row.unix_ms);
        ASSERT_TRUE(t.has_value()) << row.unix_ms;
        EXPECT_EQ(format_date(t->date), row.day_key) << row.unix_ms;
        EXPECT_EQ(t->hour, row.hour) << row.unix_ms;
        EXPECT_EQ(t->minute, row.minute) << row.unix_ms;
        EXPECT_EQ(t->utc_offset_seconds, row.offset_seconds) << row.unix_ms;
        EXPECT_EQ(local_day_key(row.unix_ms).value(), row.day_key) << row.unix_ms;
    }
}

TEST(TimeCalendar, LocalMillisecondsBeforeTheEpochRoundDown) {
    const ScopedTimeZone zone("UTC");
    const Result<CivilTime> t = local_time(-1);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(format_date(t->date), "1969-12-31");
    EXPECT_EQ(t->second, 59);
    EXPECT_EQ(t->millisecond, 999);
}

TEST(TimeIsoWeeks, BoundaryDays) {
    const std::vector<std::pair<Date, std::string>> rows = {
        {2021y / January / 3, "2020-W53"},  {2021y / January / 4, "2021-W01"},
        {2020y / December / 31, "2020-W53"}, {2019y / December / 30, "2020-W01"},
        {2018y / December / 31, "2019-W01"}, {2016y / January / 3, "2015-W53"},
        {2024y / December / 30, "2025-W01"}, {2026y / January / 1, "2026-W01"},
        {2027y / January / 1, "2026-W53"},
    };
    for (const auto& [date, key] : rows) EXPECT_EQ(iso_week_key(date), key) << format_date(date);
}

TEST(TimeIsoWeeks, AgreeWithDateLibraryOverTwoCenturies) {
    for (sys_days day = sys_days(1900y / January / 1); day <= sys_days(2100y / December / 31);
         day += days(1)) {
        const iso_week::year_weeknum_weekday reference{date::sys_days(day)};
        const IsoWeek week = iso_week(Date(day));
        ASSERT_EQ(week.year, static_cast<int>(reference.year())) << format_date(Date(day));
        ASSERT_EQ(week.week, static_cast<unsigned>(reference.weeknum())) << format_date(Date(day));
    }
}

TEST(TimeDateText, ParsesOnlyExactCalendarDays) {
    for (const std::string good : {"2026-01-31", "2024-02-29", "0001-01-01", "9999-12-31"}) {
        const Result<Date> parsed = parse_date(good);
        ASSERT_TRUE(parsed.has_value()) << good;
        EXPECT_EQ(format_date(*parsed), good);
    }
    for (const std::string bad :
         {"", "2023-02-29", "2026-1-31", "2026-01-1", "2026-01-31T00:00", " 2026-01-31",
          "2026-01-31 ", "2026/01/31", "2026-13-01", "2026-00-10", "2026-01-00", "+026-01-01",
          "20260-01-01", "2026-01-3a", "\xEF\xBC\x92" "026-01-31"}) {
        const Result<Date> parsed = parse_date(bad);
        ASSERT_FALSE(parsed.has_value()) << testing::PrintToString(bad);
        EXPECT_EQ(parsed.error().message, "That isn't a date of the form 2026-01-31.");
    }
}

TEST(TimeDateText, YearsOutsideFourDigits) {
    EXPECT_EQ(format_date(year(-1) / March / 5), "-0001-03-05");
    EXPECT_EQ(format_date(year(12345) / March / 5), "12345-03-05");
    EXPECT_EQ(format_date(year(7) / March / 5), "0007-03-05");
}

TEST(TimeDayNumbers, CountFromTheEpochAndBack) {
    const std::vector<std::pair<Date, std::int64_t>> rows = {
        {1970y / January / 1, 0},       {1969y / December / 31, -1},
        {2000y / February / 29, 11016}, {2000y / March / 1, 11017},
    };
    for (const auto& [date, number] : rows) {
        EXPECT_EQ(days_from_civil(date), number) << format_date(date);
        EXPECT_EQ(civil_from_days(number).value(), date) << number;
    }
    EXPECT_FALSE(civil_from_days(std::numeric_limits<std::int64_t>::max()).has_value());
    EXPECT_FALSE(civil_from_days(std::numeric_limits<std::int64_t>::min()).has_value());
}

TEST(TimeNames, EnglishWeekdaysAndMonths) {
    EXPECT_EQ(weekday_name(Monday), "Monday");
    EXPECT_EQ(weekday_short_name(Monday), "Mon");
    EXPECT_EQ(weekday_name(Sunday), "Sunday");
    EXPECT_EQ(weekday_short_name(Sunday), "Sun");
    EXPECT_EQ(month_name(January), "January");
    EXPECT_EQ(month_short_name(June), "Jun");
    EXPECT_EQ(month_name(December), "December");
    EXPECT_EQ(month_short_name(September), "Sep");
    EXPECT_EQ(month_name(month(13)), "");
}

}  // namespace
}  // namespace vostrel::time
