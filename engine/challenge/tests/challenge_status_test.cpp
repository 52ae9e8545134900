#include "engine/challenge/challenge_status.hpp"

#include <gtest/gtest.h>

#include "engine/challenge/challenge_day.hpp"
#include "engine/challenge/tests/challenge_test_support.hpp"

namespace vostrel::challenge {
namespace {

using testing::day_record;
using testing::make_challenge;
using testing::utc_ms;

const std::int64_t kMonday = utc_ms(2024, 7, 15, 21, 30);  // 17:30 New York: Tuesday's day

TEST(ChallengeStatusView, FiguresOfATrailingChallenge) {
    ChallengeRules rules = default_challenge_rules();
    rules.drawdown = DrawdownMode::Trailing;
    rules.max_loss_pct = 6;
    rules.max_days = 30;
    Challenge challenge = make_challenge(rules, kMonday - 3 * 86'400'000LL - 5);
    challenge.state.equity_high = 10'800;
    challenge.state.equity = 10'300;
    challenge.state.balance = 10'250;
    challenge.state.days = {day_record("2024-07-16", 10'200, 10'150, 10'250, true)};
    const ChallengeStatus status = compute_challenge_status(
        challenge, StatusInputs{kMonday, 1.0, 3.0, 10'000.0});
    EXPECT_EQ(status.day, "2024-07-16");
    EXPECT_EQ(status.day_start_ms, utc_ms(2024, 7, 15, 21));
    EXPECT_EQ(status.next_reset_ms, utc_ms(2024, 7, 16, 21));
    EXPECT_DOUBLE_EQ(*status.overall_floor, 10'000);
    EXPECT_DOUBLE_EQ(*status.overall_drawdown, 300);
    EXPECT_DOUBLE_EQ(*status.overall_room, 300);
    EXPECT_DOUBLE_EQ(*status.day_start_reference, 10'200);
    EXPECT_DOUBLE_EQ(*status.daily_room, 600);
    EXPECT_DOUBLE_EQ(*status.user_daily_room, 600);  // 10,300 - 9,700
    EXPECT_DOUBLE_EQ(*status.effective_daily_room, 600);
    EXPECT_DOUBLE_EQ(*status.profit, 250);
    EXPECT_DOUBLE_EQ(*status.target_money, 1'000);
    EXPECT_EQ(status.days_elapsed, 3);
    EXPECT_EQ(status.days_left, 27);
    EXPECT_EQ(status.trading_days, 1u);
    EXPECT_EQ(status.pass_missing.size(), 2u);

    const auto json = serialize_challenge_status(status);
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    EXPECT_EQ(keys.front(), "id");
    EXPECT_EQ(keys[9], "rules");
    EXPECT_EQ(keys.back(), "auto_flatten_at");
    EXPECT_EQ(keys.size(), 44u);
    EXPECT_TRUE(json["consistency"].is_null());
    EXPECT_EQ(json["rules"]["drawdown"], "trailing");
}

TEST(ChallengeStatusView, LotCapsAndAFailedPhase) {
    struct Row {
        double trader;
        double rules;
        double effective;
    };
    for (const auto& row : std::vector<Row>{{1, 0, 1}, {1, 0.5, 0.5}, {0, 0.5, 0.5}, {0, 0, 0}}) {
        Challenge challenge = make_challenge();
        challenge.rules.max_lots = row.rules;
        EXPECT_DOUBLE_EQ(compute_challenge_status(challenge, StatusInputs{kMonday, row.trader, 0, {}}).effective_max_lots,
                         row.effective);
    }
    Challenge failed = make_challenge();
    failed.rules.targets_pct.clear();
    failed.state.status = "failed";
    failed.state.reason = "why";
    const ChallengeStatus status = compute_challenge_status(failed, StatusInputs{kMonday, 0, 0, {}});
    EXPECT_EQ(status.blocked, "challenge failed: why");
    EXPECT_TRUE(status.pass_missing.empty());
    EXPECT_FALSE(status.target_pct);
    EXPECT_FALSE(status.user_daily_room);
    EXPECT_FALSE(status.daily_loss);
}

}  // namespace
}  // namespace vostrel::challenge
