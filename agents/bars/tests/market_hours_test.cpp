#include "agents/bars/market_hours.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "agents/bars/tests/bar_times.hpp"

namespace vostrel::bars {
namespace {

using testing::at;
using testing::bars_at;

TEST(BrokerCalendar, CountsDaysAndWeeksFromMondayAlsoBefore1970) {
    struct Row {
        std::int64_t t;
        std::int64_t weekday;
        std::int64_t slot;
        std::int64_t week;
    };
    const std::vector<Row> rows = {
        {0, 3, 72, 0},                                   // Thursday 1970.01.01 00:00
        {-1, 2, 71, 0},                                  // Wednesday 23:59:59
        {at("1969.12.29 00:00"), 0, 0, 0},               // the Monday that starts week 0
        {at("1969.12.28 23:59"), 6, 167, -1},            // Sunday before it
        {at("1970.01.05 00:00"), 0, 0, 1},
        {at("2024.03.29 21:30"), 4, 4 * 24 + 21, 2830},  // a Friday evening
    };
    for (const auto& row : rows) {
        EXPECT_EQ(weekday_index(row.t), row.weekday) << row.t;
        EXPECT_EQ(hour_of_week(row.t), row.slot) << row.t;
        EXPECT_EQ(week_number(row.t), row.week) << row.t;
    }
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    EXPECT_GE(weekday_index(kMin), 0);
    EXPECT_LT(week_number(kMin), week_number(kMax));
}

TEST(MarketHolidays, NamesNewYearChristmasAndEaster) {
    const std::vector<std::pair<std::string, bool>> rows = {
        {"2024.01.01 00:00", true},  {"2024.01.02 00:00", false}, {"2023.12.23 12:00", false},
        {"2023.12.24 12:00", true},  {"2024.12.25 23:59", true},  {"2024.12.26 00:00", true},
        {"2024.12.27 00:00", false}, {"2024.12.30 10:00", false}, {"2024.12.31 10:00", true},
        // Easter 2024 was 31 March: Good Friday and Easter Monday only.
        {"2024.03.28 10:00", false}, {"2024.03.29 10:00", true},  {"2024.03.31 10:00", false},
        {"2024.04.01 10:00", true},  {"2024.04.02 10:00", false},
        // Late and early Easters.
        {"2025.04.18 10:00", true},  {"2025.04.21 10:00", true},  {"2011.04.22 10:00", true},
        {"2008.03.21 10:00", true},  {"2008.03.24 10:00", true},  {"1969.12.31 23:00", true},
        {"1970.03.27 00:00", true},  {"0000.01.01 00:00", true},
    };
    for (const auto& [text, holiday] : rows) EXPECT_EQ(is_market_holiday(at(text)), holiday) << text;
    EXPECT_FALSE(is_market_holiday(std::numeric_limits<std::int64_t>::max()));
    EXPECT_FALSE(is_market_holiday(std::numeric_limits<std::int64_t>::min()));
}

// Three weeks are too few to learn from, so the FX week stands in even for a
// market that trades on Sundays.
TEST(MarketHours, FallsBackToTheFxWeekBelowFourWeeks) {
    const auto bars = bars_at({at("2024.03.03 22:00"), at("2024.03.04 10:00"), at("2024.03.10 22:00"),
                               at("2024.03.17 22:00")});
    const auto hours = learn_market_hours(bars, 3600);
    EXPECT_EQ(hours.weeks, 3u);
    EXPECT_FALSE(hours.learned);
    EXPECT_FALSE(hours.day_level);
    const std::vector<std::pair<std::string, bool>> rows = {
        {"2024.03.17 22:00", false}, {"2024.03.18 00:30", false}, {"2024.03.18 01:00", true},
        {"2024.03.20 10:00", true},  {"2024.03.22 20:59", true},  {"2024.03.22 21:00", false},
        {"2024.03.23 12:00", false},
    };
    for (const auto& [text, open] : rows) EXPECT_EQ(slot_is_open(hours, at(text)), open) << text;

    const auto daily = learn_market_hours(bars, 86400);
    EXPECT_TRUE(daily.day_level);
    EXPECT_EQ(daily.open_slots, (std::vector<bool>{true, true, true, true, true, false, false}));
}

// A slot opens when it holds bars in at least ceil(weeks x 0.3) weeks.
TEST(MarketHours, LearnsSlotsHeldInEnoughWeeks) {
    struct Row {
        int weeks;
        int weeks_with_bar;
        bool open;
    };
    const std::vector<Row> rows = {{4, 2, true}, {4, 1, false}, {10, 3, true},
                                   {10, 2, false}, {11, 4, true}, {11, 3, false}};
    const std::int64_t monday = at("2024.01.08 00:00");
    for (const auto& row : rows) {
        std::vector<std::int64_t> times;
        for (int week = 0; week < row.weeks; ++week) {
            const std::int64_t week_start = monday + week * kSecondsPerWeek;
            if (week < row.weeks_with_bar) times.push_back(week_start + 86400 + 5 * 3600);  // Tuesday 05:00
            times.push_back(week_start + 2 * 86400 + 10 * 3600);                            // Wednesday 10:00
        }
        const auto hours = learn_market_hours(bars_at(times), 3600);
        EXPECT_TRUE(hours.learned);
        EXPECT_EQ(hours.weeks, static_cast<std::uint64_t>(row.weeks));
        EXPECT_EQ(slot_is_open(hours, at("2024.06.04 05:00")), row.open) << row.weeks << " " << row.weeks_with_bar;
        EXPECT_TRUE(slot_is_open(hours, at("2024.06.05 10:00")));
        EXPECT_FALSE(slot_is_open(hours, at("2024.06.05 11:00")));
    }
}

TEST(MarketHours, WeeklyBarsExpectEveryWeek) {
    const auto hours = learn_market_hours(bars_at({at("2024.01.01 00:00"), at("2024.01.08 00:00")}), 604800);
    EXPECT_TRUE(hours.every_week);
    EXPECT_TRUE(hours.learned);
    EXPECT_FALSE(hours.day_level);
    EXPECT_TRUE(hours.open_slots.empty());
    EXPECT_EQ(hours.weeks, 2u);
    EXPECT_TRUE(slot_is_open(hours, at("2024.01.07 12:00")));
}

}  // namespace
}  // namespace vostrel::bars
