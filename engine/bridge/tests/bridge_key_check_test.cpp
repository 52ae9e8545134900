// The key check and its lockout, on a hand-moved clock.

#include <gtest/gtest.h>

#include "engine/bridge/key_check.hpp"
#include "engine/bridge/tests/bridge_fakes.hpp"

namespace vostrel::bridge {
namespace {

constexpr std::string_view kKey = "0123456789abcdef0123456789abcdef";
constexpr std::int64_t kStart = 1'700'000'000'000;

class BridgeKeyCheckTest : public ::testing::Test {
protected:
    std::uint16_t wrong_at(std::int64_t ms) {
        clock_->set_ms(ms);
        return lockout_.check("wrong", kKey);
    }
    std::size_t warnings() { return logs_.capture->count(log::Level::warn, "bridge"); }
    std::size_t lock_errors() { return logs_.capture->count(log::Level::error, "bridge"); }

    testing::ScopedLogCapture logs_;
    std::shared_ptr<time::ManualWallClock> clock_ = std::make_shared<time::ManualWallClock>(kStart);
    Lockout lockout_{clock_};
};

TEST_F(BridgeKeyCheckTest, AcceptsOnlyTheSameNonEmptyKey) {
    struct Row {
        std::string_view given, expected;
        std::uint16_t status;
    };
    const std::vector<Row> rows = {
        {kKey, kKey, kKeyAccepted},
        {"0123456789abcdef0123456789abcdeF", kKey, kKeyWrong},
        {"0123456789abcdef0123456789abcde", kKey, kKeyWrong},   // shorter
        {"0123456789abcdef0123456789abcdef0", kKey, kKeyWrong},  // longer
        {"", kKey, kKeyWrong},
        {"", "", kKeyWrong},  // an empty expected key accepts nothing
        {"anything", "", kKeyWrong},
    };
    for (const Row& row : rows) EXPECT_EQ(lockout_.check(row.given, row.expected), row.status) << row.given;
    EXPECT_EQ(lockout_.record().failures, 6u);  // every wrong one counted
}

TEST_F(BridgeKeyCheckTest, TheTenthWrongKeyInAMinuteLocksForSixtySeconds) {
    for (int i = 0; i < 9; ++i) EXPECT_EQ(wrong_at(kStart + i * 1000), kKeyWrong);
    EXPECT_EQ(lock_errors(), 0u);
    EXPECT_EQ(wrong_at(kStart + 9000), kKeyWrong);  // the tenth still answers 401 and locks
    EXPECT_EQ(lockout_.record().locked_until_ms, kStart + 9000 + 60'000);
    EXPECT_EQ(lock_errors(), 1u);
    EXPECT_EQ(logs_.capture->snapshot().back().message,
              "10 wrong API keys within a minute: further wrong keys are refused for 60 s (another program is "
              "guessing the key, or the EA's ApiKey is wrong)");

    // Locked: wrong keys get 429 without being counted or logged; the right key still passes.
    const std::size_t logged = logs_.capture->snapshot().size();
    EXPECT_EQ(wrong_at(kStart + 30'000), kKeyLocked);
    EXPECT_EQ(lockout_.check(kKey, kKey), kKeyAccepted);
    EXPECT_EQ(wrong_at(kStart + 68'999), kKeyLocked);
    EXPECT_EQ(lockout_.record().failures, 10u);
    EXPECT_EQ(logs_.capture->snapshot().size(), logged);

    // The lock ended: the next wrong key opens a new window.
    EXPECT_EQ(wrong_at(kStart + 69'000), kKeyWrong);
    EXPECT_EQ(lockout_.record().failures, 1u);
    EXPECT_EQ(lockout_.record().window_start_ms, kStart + 69'000);
}

TEST_F(BridgeKeyCheckTest, TheWindowIsFixedFromItsFirstFailure) {
    wrong_at(kStart);
    wrong_at(kStart + 60'000);  // exactly 60 s later: same window
    EXPECT_EQ(lockout_.record().failures, 2u);
    wrong_at(kStart + 60'001);  // past it: a new window
    EXPECT_EQ(lockout_.record(), (LockoutRecord{kStart + 60'001, 0, 1}));
}

TEST_F(BridgeKeyCheckTest, WarnsOnTheFirstRefusalAfterAQuietMinute) {
    wrong_at(kStart);
    EXPECT_EQ(warnings(), 1u);
    EXPECT_EQ(logs_.capture->snapshot().front().message,
              "EA turned away: wrong or missing API key (load Corvale.set in the EA's inputs)");
    wrong_at(kStart + 30'000);
    wrong_at(kStart + 90'000);  // 60 s after the previous refusal, not more
    EXPECT_EQ(warnings(), 1u);
    wrong_at(kStart + 150'001);
    EXPECT_EQ(warnings(), 2u);
}

TEST_F(BridgeKeyCheckTest, TheRightKeyNeitherResetsNorMovesTheWindow) {
    wrong_at(kStart);
    wrong_at(kStart + 1000);
    clock_->set_ms(kStart + 2000);
    EXPECT_EQ(lockout_.check(kKey, kKey), kKeyAccepted);
    EXPECT_EQ(lockout_.record(), (LockoutRecord{kStart, 0, 2}));
}

TEST(BridgeKeyLength, KeysShorterThanTheGeneratedFormAreNotUsable) {
    EXPECT_TRUE(bridge_key_long_enough("0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(bridge_key_long_enough("0123456789abcdef0123456789abcde"));
    EXPECT_FALSE(bridge_key_long_enough("secret"));
}

}  // namespace
}  // namespace vostrel::bridge
