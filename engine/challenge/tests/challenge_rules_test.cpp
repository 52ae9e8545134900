#include "engine/challenge/challenge_rules.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/challenge/challenge_day.hpp"
#include "engine/challenge/tests/challenge_test_support.hpp"
#include "engine/challenge/zone_clock.hpp"

namespace vostrel::challenge {
namespace {

using testing::utc_ms;

TEST(ChallengeZones, OffsetsSwitchAtTheRuleMoments) {
    struct Row {
        ChallengeZone zone;
        std::int64_t at;
        int offset;
    };
    const std::vector<Row> rows{
        {ChallengeZone::NewYork, utc_ms(2024, 3, 10, 6, 59, 59), -300},
        {ChallengeZone::NewYork, utc_ms(2024, 3, 10, 7, 0, 0), -240},
        {ChallengeZone::NewYork, utc_ms(2024, 11, 3, 5, 59, 59), -240},
        {ChallengeZone::NewYork, utc_ms(2024, 11, 3, 6, 0, 0), -300},
        {ChallengeZone::London, utc_ms(2024, 3, 31, 0, 59, 59), 0},
        {ChallengeZone::London, utc_ms(2024, 3, 31, 1, 0, 0), 60},
        {ChallengeZone::CentralEurope, utc_ms(2024, 10, 27, 0, 59, 59), 120},
        {ChallengeZone::CentralEurope, utc_ms(2024, 10, 27, 1, 0, 0), 60},
        {ChallengeZone::ServerTime, utc_ms(2024, 7, 1), 180},
        {ChallengeZone::ServerTime, utc_ms(2024, 1, 15), 120},
        {ChallengeZone::EasternEurope, utc_ms(2024, 7, 1), 180},
        {ChallengeZone::Utc, utc_ms(2024, 7, 1), 0},
        // Outside the calendar: read as 1970-01-01, in winter.
        {ChallengeZone::NewYork, std::numeric_limits<std::int64_t>::max(), -300},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(zone_offset(row.zone, row.at), row.offset) << zone_name(row.zone) << " " << row.at;
    }
}

TEST(ChallengeZones, WeekendWindowFollowsCutoffAndReset) {
    ChallengeRules rules = default_challenge_rules();  // new_york, reset 17:00, cutoff 16
    // July: New York is UTC-4. 2024-07-12 is a Friday.
    struct Row {
        std::int64_t at;
        bool inside;
    };
    const std::vector<Row> rows{
        {utc_ms(2024, 7, 11, 23), false},      // Thursday 19:00
        {utc_ms(2024, 7, 12, 19, 59), false},  // Friday 15:59
        {utc_ms(2024, 7, 12, 20, 0), true},    // Friday 16:00
        {utc_ms(2024, 7, 13, 12), true},       // Saturday
        {utc_ms(2024, 7, 14, 20, 59), true},   // Sunday 16:59
        {utc_ms(2024, 7, 14, 21, 0), false},   // Sunday 17:00
    };
    for (const auto& row : rows) EXPECT_EQ(in_weekend_window(rules, row.at), row.inside) << row.at;
    rules.reset_hour = 0;
    EXPECT_TRUE(in_weekend_window(rules, utc_ms(2024, 7, 15, 3, 59)));  // Sunday 23:59
}

TEST(ChallengeDays, KeysStartsAndNextResetsOnTheZoneClock) {
    const std::uint32_t five_pm = 17 * 60;
    // Monday 2024-07-15 17:30 New York belongs to Tuesday's day.
    const std::int64_t monday_evening = utc_ms(2024, 7, 15, 21, 30);
    EXPECT_EQ(challenge_trading_day(monday_evening, ChallengeZone::NewYork, five_pm), "2024-07-16");
    EXPECT_EQ(challenge_day_start(monday_evening, ChallengeZone::NewYork, five_pm), utc_ms(2024, 7, 15, 21));
    EXPECT_EQ(challenge_next_reset(monday_evening, ChallengeZone::NewYork, five_pm), utc_ms(2024, 7, 16, 21));
    // With a 06:00 reset the day is named by the date it began on.
    EXPECT_EQ(challenge_trading_day(utc_ms(2024, 7, 16, 9, 59), ChallengeZone::NewYork, 360), "2024-07-15");
    EXPECT_EQ(challenge_trading_day(utc_ms(2024, 7, 16, 10, 0), ChallengeZone::NewYork, 360), "2024-07-16");
    // The day that begins the Saturday before the November switch lasts 25 hours,
    // the one before the March switch 23.
    const std::int64_t nov_start = utc_ms(2024, 11, 2, 21);
    EXPECT_EQ(challenge_day_start(nov_start + 1000, ChallengeZone::NewYork, five_pm), nov_start);
    EXPECT_EQ(challenge_next_reset(nov_start + 1000, ChallengeZone::NewYork, five_pm), nov_start + 25 * 3'600'000LL);
    const std::int64_t mar_start = utc_ms(2024, 3, 9, 22);
    EXPECT_EQ(challenge_day_start(mar_start + 1000, ChallengeZone::NewYork, five_pm), mar_start);
    EXPECT_EQ(challenge_next_reset(mar_start + 1000, ChallengeZone::NewYork, five_pm), mar_start + 23 * 3'600'000LL);
}

TEST(ChallengeFigures, FloorsAndRoomsFollowTheRules) {
    ChallengeRules rules = default_challenge_rules();
    const ChallengeDay day = testing::day_record("d", 10'200, 10'150, 10'200);
    auto figures = rule_figures(rules, 10'000, &day, 9'800.0, std::nullopt);
    EXPECT_DOUBLE_EQ(*figures.daily_limit, 500);
    EXPECT_DOUBLE_EQ(*figures.daily_floor, 9'700);
    EXPECT_DOUBLE_EQ(*figures.daily_room, 100);
    EXPECT_DOUBLE_EQ(*figures.overall_floor, 9'000);
    EXPECT_DOUBLE_EQ(figures.buffer, 50);
    rules.daily_of_day_start = true;
    figures = rule_figures(rules, 10'000, &day, std::nullopt, std::nullopt);
    EXPECT_DOUBLE_EQ(*figures.daily_limit, 510);
    EXPECT_DOUBLE_EQ(*figures.daily_floor, 9'690);
    EXPECT_FALSE(figures.daily_room);
    EXPECT_FALSE(rule_figures(rules, 10'000, nullptr, 9'800.0, std::nullopt).daily_limit);

    struct Trailing {
        double high;
        bool locks;
        double floor;
    };
    rules.drawdown = DrawdownMode::Trailing;
    rules.max_loss_pct = 6;
    for (const auto& row : std::vector<Trailing>{{10'400, false, 9'800}, {10'400, true, 9'800},
                                                 {10'800, false, 10'200}, {10'800, true, 10'000}}) {
        rules.trail_locks_at_start = row.locks;
        EXPECT_DOUBLE_EQ(*rule_figures(rules, 10'000, nullptr, std::nullopt, row.high).overall_floor, row.floor);
    }
    rules.buffer_pct = -1;
    EXPECT_DOUBLE_EQ(rule_figures(rules, 10'000, nullptr, std::nullopt, std::nullopt).buffer, 0);
    rules.auto_flatten_pct = 50;
    EXPECT_DOUBLE_EQ(*rule_figures(rules, 10'000, &day, std::nullopt, std::nullopt).auto_flatten, 255);
}

TEST(ChallengeValidation, FirstFailingCheckNamesTheRule) {
    using Change = std::function<void(ChallengeRules&)>;
    const double nan = std::nan("");
    struct Row {
        Change change;
        std::optional<std::string> sentence;
    };
    const std::vector<Row> rows{
        {[](ChallengeRules&) {}, std::nullopt},
        {[](ChallengeRules& r) { r.targets_pct = {10, 5, 5, 0}; }, "at most 3 phases"},
        {[](ChallengeRules& r) { r.targets_pct = {0}; }, "phase 1 target must be above 0 and at most 100%"},
        {[](ChallengeRules& r) { r.targets_pct = {10, 100.5}; }, "phase 2 target must be above 0 and at most 100%"},
        {[](ChallengeRules& r) { r.daily_loss_pct = 50; }, std::nullopt},
        {[](ChallengeRules& r) { r.daily_loss_pct = 50.5; }, "daily loss must be 0-50%"},
        {[nan](ChallengeRules& r) { r.max_loss_pct = nan; }, "maximum loss must be 0-50%"},
        {[](ChallengeRules& r) { r.buffer_pct = -1; }, "safety buffer must be 0-10%"},
        {[](ChallengeRules& r) { r.auto_flatten_pct = 5; },
         "auto-flatten below 10% of the daily limit would close trades on ordinary noise"},
        {[](ChallengeRules& r) { r.auto_flatten_pct = 10; }, std::nullopt},
        {[](ChallengeRules& r) { r.auto_flatten_pct = 50, r.daily_loss_pct = 0; },
         "auto-flatten needs a daily loss limit"},
        {[](ChallengeRules& r) { r.reset_minute = 60; }, "reset time must be 00:00-23:59"},
        {[](ChallengeRules& r) { r.weekend_cutoff_hour = 24; }, "the Friday cut-off must be 0-23"},
        {[](ChallengeRules& r) { r.news_minutes = 241; }, "the news window must be 240 minutes or less"},
        {[](ChallengeRules& r) { r.min_trading_days = 366; }, "days must be 365 or less"},
        {[](ChallengeRules& r) { r.max_lots = -0.1; }, "max lots must be a number >= 0"},
        {[nan](ChallengeRules& r) { r.max_lots = nan; }, "max lots must be a number >= 0"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ChallengeRules rules = builtin_challenge_presets().back().rules;  // custom
        rows[i].change(rules);
        EXPECT_EQ(validate_challenge_rules(rules), rows[i].sentence) << "row " << i;
    }
    for (const auto& preset : builtin_challenge_presets()) {
        EXPECT_EQ(validate_challenge_rules(preset.rules), std::nullopt) << preset.id;
        EXPECT_EQ(preset.rules.preset, preset.id);
    }
}

}  // namespace
}  // namespace vostrel::challenge
