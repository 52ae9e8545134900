#include "engine/challenge/challenge_evaluation.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/challenge/challenge_day.hpp"
#include "engine/challenge/tests/challenge_test_support.hpp"

namespace vostrel::challenge {
namespace {

using testing::day_record;
using testing::make_challenge;
using testing::utc_ms;

// Tuesday 2024-07-16 10:00 New York: day key "2024-07-16", began Monday 21:00 UTC.
const std::int64_t kTuesday = utc_ms(2024, 7, 16, 14);
const std::int64_t kDayStart = utc_ms(2024, 7, 15, 21);

AccountReading reading(double equity, std::optional<double> balance = std::nullopt,
                       std::optional<std::uint32_t> positions = std::nullopt,
                       std::optional<double> open_pl = std::nullopt) {
    return AccountReading{equity, balance, open_pl, positions};
}

TEST(ChallengeEvaluation, UnusableEquityChangesNothing) {
    for (double equity : {0.0, -5.0, std::nan(""), double(INFINITY)}) {
        Challenge challenge = make_challenge();
        const Challenge before = challenge;
        const auto result = evaluate_challenge(challenge, kTuesday, reading(equity, 10'000.0));
        EXPECT_FALSE(result.changed);
        EXPECT_EQ(challenge, before);
    }
}

TEST(ChallengeEvaluation, NewDayIsEstimatedOnlyWhenTheFirstReadingComesLate) {
    struct Row {
        std::int64_t previous_ms;
        std::int64_t now;
        bool estimated;
        double start_balance;
        double start_equity;
    };
    const std::vector<Row> rows{
        {kDayStart - 2 * 3'600'000, kDayStart + 3 * 3'600'000, true, 10'300, 10'250},
        {kDayStart - 2 * 3'600'000, kDayStart + 4 * 60'000, false, 10'100, 10'050},
        {0, kDayStart + 3 * 3'600'000, false, 10'100, 10'050},
    };
    for (const auto& row : rows) {
        Challenge challenge = make_challenge();
        challenge.state.balance = 10'300;
        challenge.state.equity = 10'250;
        challenge.state.last_ms = row.previous_ms;
        const auto result = evaluate_challenge(challenge, row.now, reading(10'050, 10'100.0, 0));
        ASSERT_TRUE(result.changed);
        ASSERT_EQ(challenge.state.days.size(), 1u);
        const ChallengeDay& day = challenge.state.days.back();
        EXPECT_EQ(day.day, "2024-07-16");
        EXPECT_EQ(day.estimated, row.estimated);
        EXPECT_DOUBLE_EQ(day.start_balance, row.start_balance);
        EXPECT_DOUBLE_EQ(day.start_equity, row.start_equity);
        EXPECT_DOUBLE_EQ(day.balance, 10'100);
        EXPECT_TRUE(day.start_flat);
    }
}

TEST(ChallengeEvaluation, TradingDayNeedsABalanceMoveOrAPositionOnAFlatStart) {
    // Started with a position open: the balance must move.
    Challenge held = make_challenge();
    evaluate_challenge(held, kTuesday, reading(10'000, 10'000.0, 1));
    evaluate_challenge(held, kTuesday + 60'000, reading(10'020, 10'000.0, 1, 20.0));
    EXPECT_FALSE(held.state.days.back().traded);
    evaluate_challenge(held, kTuesday + 120'000, reading(10'020, 10'020.0, 0));
    EXPECT_TRUE(held.state.days.back().traded);

    // Started flat: opening a position is enough.
    Challenge flat = make_challenge();
    evaluate_challenge(flat, kTuesday, reading(10'000, 10'000.0, 0));
    const auto result = evaluate_challenge(flat, kTuesday + 60'000, reading(10'000, 10'000.0, 1));
    EXPECT_TRUE(result.changed);
    EXPECT_TRUE(flat.state.days.back().traded);

    // Nothing new: not changed.
    EXPECT_FALSE(evaluate_challenge(flat, kTuesday + 120'000, reading(10'000, 10'000.0, 1)).changed);
}

TEST(ChallengeEvaluation, DailyFloorFailsAtTheFloorAndNotACentAbove) {
    for (const auto& [equity, fails] : std::vector<std::pair<double, bool>>{{9'700.01, false}, {9'700.00, true}}) {
        Challenge challenge = make_challenge();
        challenge.state.days = {day_record("2024-07-16", 10'200, 10'150, 10'200)};
        challenge.state.equity_high = 10'200;
        const auto result = evaluate_challenge(challenge, kTuesday, reading(equity));
        EXPECT_EQ(challenge.state.status, fails ? "failed" : "active") << equity;
        if (!fails) continue;
        const std::string reason = "daily loss limit: equity 9700.00 reached the day's floor 9700.00 (5% from 10200.00)";
        EXPECT_EQ(challenge.state.reason, reason);
        EXPECT_EQ(challenge.state.ended_ms, kTuesday);
        ASSERT_EQ(result.events.size(), 1u);
        EXPECT_EQ(result.events[0].first, "CHALLENGE_FAILED");
        EXPECT_EQ(result.events[0].second, "Challenge Test phase 1 failed: " + reason +
                                               ". New orders on this account are blocked until you end the challenge.");
    }
}

TEST(ChallengeEvaluation, TrailingFloorLocksAtTheStart) {
    Challenge challenge = make_challenge(builtin_challenge_presets()[1].rules);  // one_step
    challenge.state.equity_high = 10'700;
    challenge.state.days = {day_record("2024-07-16", 10'200, 10'200, 10'200)};
    evaluate_challenge(challenge, kTuesday, reading(10'000));
    EXPECT_EQ(challenge.state.status, "failed");
    EXPECT_EQ(challenge.state.reason, "maximum loss: equity 10000.00 reached the floor 10000.00 (6% trailing the equity high)");
}

TEST(ChallengeEvaluation, PassesOnlyWithTargetDaysAndConsistency) {
    Challenge challenge = make_challenge();
    challenge.rules.min_trading_days = 2;
    challenge.state.days = {day_record("2024-07-15", 10'000, 10'000, 10'500, true)};
    // Target met on a new day that has not traded yet: one day short.
    auto result = evaluate_challenge(challenge, kTuesday, reading(11'000, 10'500.0, 0));
    EXPECT_EQ(challenge.state.status, "active");
    EXPECT_EQ(challenge_pass_missing(challenge),
              (std::vector<std::string>{"profit target: balance and equity at 11000.00 or more",
                                        "1 more trading day(s)"}));
    result = evaluate_challenge(challenge, kTuesday + 60'000, reading(11'000, 11'000.0, 0));
    EXPECT_EQ(challenge.state.status, "passed");
    ASSERT_EQ(result.events.size(), 1u);
    EXPECT_EQ(result.events[0],
              std::make_pair(std::string("CHALLENGE_PASSED"),
                             std::string("Challenge Test phase 1 passed. Check the result with your firm before "
                                         "starting the next phase.")));
    // Once judged, readings are kept but nothing is reported.
    result = evaluate_challenge(challenge, kTuesday + 120'000, reading(5'000, 5'000.0));
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(challenge.state.status, "passed");
    EXPECT_EQ(challenge.state.equity, 5'000);
}

TEST(ChallengeEvaluation, NoTargetNeverPassesNorRunsOutOfTime) {
    ChallengeRules rules = builtin_challenge_presets()[2].rules;  // instant
    rules.max_days = 1;
    Challenge challenge = make_challenge(rules, kTuesday - 10 * 86'400'000LL);
    evaluate_challenge(challenge, kTuesday, reading(10'000, 10'000.0, 0));
    EXPECT_EQ(challenge.state.status, "active");
    EXPECT_TRUE(challenge_pass_missing(challenge).empty());

    Challenge timed = make_challenge(default_challenge_rules(), kTuesday - 10 * 86'400'000LL);
    timed.rules.max_days = 10;
    evaluate_challenge(timed, kTuesday, reading(10'000, 10'000.0, 0));
    EXPECT_EQ(timed.state.reason, "time limit: 10 days passed without reaching the target");
}

TEST(ChallengeConsistency, BestDayShareOfTheTotal) {
    const std::vector<ChallengeDay> days{day_record("a", 0, 0, 300), day_record("b", 0, 0, 250),
                                         day_record("c", 0, 0, 300), day_record("d", 0, 0, -200)};
    const auto check = consistency_check(20, days, 10'000, 11'000);
    ASSERT_TRUE(check);
    EXPECT_DOUBLE_EQ(check->best_day, 300);
    EXPECT_EQ(check->best_day_key, "a");
    EXPECT_DOUBLE_EQ(*check->ratio_pct, 30);
    EXPECT_FALSE(check->ok);
    EXPECT_DOUBLE_EQ(*check->profit_needed, 1'500);
    const auto flat = consistency_check(20, days, 10'000, 10'000);
    EXPECT_TRUE(flat->ok);
    EXPECT_FALSE(flat->ratio_pct);
    EXPECT_FALSE(consistency_check(0, days, 10'000, 11'000));

    Challenge challenge = make_challenge();
    challenge.rules.consistency_pct = 20;
    challenge.rules.min_trading_days = 0;
    challenge.state.days = days;
    challenge.state.balance = challenge.state.equity = 11'000;
    EXPECT_EQ(challenge_pass_missing(challenge),
              std::vector<std::string>{"consistency: best day 300.00 is 30% of the profit (limit 20%)"});
}

TEST(ChallengeBlocked, FailureThenBufferAgainstEachRoom) {
    Challenge challenge = make_challenge();
    challenge.state.days = {day_record("2024-07-16", 10'000, 10'000, 10'000)};
    challenge.state.equity = 9'550;  // daily room 50, buffer 50
    EXPECT_EQ(challenge_blocked_reason(challenge, kTuesday),
              "challenge: no room left today before the daily loss limit (safety buffer included)");
    challenge.state.days.clear();
    challenge.state.equity = 9'040;  // overall room 40
    EXPECT_EQ(challenge_blocked_reason(challenge, kTuesday),
              "challenge: no room left before the maximum loss (safety buffer included)");
    challenge.state.equity = 9'600;
    EXPECT_EQ(challenge_blocked_reason(challenge, kTuesday), std::nullopt);
    challenge.state.status = "failed";
    challenge.state.reason = "why";
    EXPECT_EQ(challenge_blocked_reason(challenge, kTuesday), "challenge failed: why");
}

}  // namespace
}  // namespace vostrel::challenge
