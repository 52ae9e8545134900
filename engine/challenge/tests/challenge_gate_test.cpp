#include "engine/challenge/challenge_gate.hpp"

#include <gtest/gtest.h>

#include "engine/challenge/challenge_cell.hpp"
#include "engine/challenge/challenge_day.hpp"
#include "engine/challenge/challenge_status.hpp"
#include "engine/challenge/tests/challenge_test_support.hpp"
#include "engine/core/tests/engine_test_support.hpp"

namespace vostrel::challenge {
namespace {

using testing::day_record;
using testing::make_challenge;
using testing::utc_ms;

// Tuesday 2024-07-16 10:00 New York.
const std::int64_t kTuesday = utc_ms(2024, 7, 16, 14);

bridge::EaRequest order(double lots = 0.1, std::uint32_t sl_points = 200, std::string symbol = "EURUSD") {
    bridge::request::Order o;
    o.symbol = std::move(symbol);
    o.lots = lots;
    o.sl_points = sl_points;
    return o;
}

bridge::TerminalSnapshot snapshot(double equity, int market_positions = 0) {
    bridge::TerminalSnapshot snap;
    snap.account = "1001";
    snap.equity = equity;
    bridge::SnapshotQuote quote;
    quote.point = 0.00001;
    quote.tick_size = 0.00001;
    quote.tick_value = 1.0;
    snap.quote = quote;
    auto row = [](std::string type) {
        bridge::SnapshotRow r;
        r.type = std::move(type);
        return r;
    };
    for (int i = 0; i < market_positions; ++i) snap.positions.push_back(row(i % 2 ? "SELL" : "BUY"));
    snap.positions.push_back(row("BUY_LIMIT"));
    return snap;
}

class ChallengeGateTest : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        wall_->set_ms(kTuesday);
        start();
        *engine().account_slot.lock() = "1001";
    }
    void run(Challenge challenge) { set_challenge(engine(), std::move(challenge)); }
    std::optional<std::string> code(const bridge::EaRequest& request, const bridge::TerminalSnapshot* snap = nullptr) {
        auto refusal = challenge_order_gate(engine(), request, snap);
        return refusal ? std::optional<std::string>(refusal->code) : std::nullopt;
    }
    std::string sentence(const bridge::EaRequest& request, const bridge::TerminalSnapshot* snap = nullptr) {
        auto refusal = challenge_order_gate(engine(), request, snap);
        return refusal ? refusal->sentence : "";
    }
};

TEST_F(ChallengeGateTest, OnlyNewOrdersOfTheConnectedAccountAreGated) {
    Challenge failed = make_challenge();
    failed.state.status = "failed";
    failed.state.reason = "daily loss limit: equity 9700.00 reached the day's floor 9700.00 (5% from 10200.00)";
    run(failed);
    EXPECT_EQ(code(bridge::request::Modify{}), std::nullopt);
    EXPECT_EQ(code(bridge::request::CloseAll{}), std::nullopt);
    failed.rules.max_lots = 0.5;
    run(failed);
    EXPECT_EQ(sentence(order(2.0)),
              "the challenge failed (daily loss limit: equity 9700.00 reached the day's floor 9700.00 (5% from "
              "10200.00)); end it on the Challenge page to trade this account without it");
    failed.account = "2002";
    run(failed);
    EXPECT_EQ(code(order(2.0)), std::nullopt);
    EXPECT_FALSE(challenge_for_connected_account(engine()));
    EXPECT_TRUE(challenge_status(engine()));  // shown whatever account is connected
}

TEST_F(ChallengeGateTest, RulesWithoutTerminalDataInTheirOrder) {
    Challenge challenge = make_challenge();
    challenge.rules.max_lots = 0.5;
    run(challenge);
    EXPECT_EQ(code(order(0.5000000005)), std::nullopt);
    EXPECT_EQ(sentence(order(0.51)), "0.51 lots is above the challenge's 0.5 lot limit");
    EXPECT_EQ(code(order(0.1, 0)), "CHALLENGE_STOP_REQUIRED");

    challenge.rules.daily_loss_pct = challenge.rules.max_loss_pct = 0;
    run(challenge);
    EXPECT_EQ(code(order(0.1, 0)), std::nullopt);

    challenge.rules.no_weekend = true;
    challenge.rules.weekend_cutoff_hour = 9;
    run(challenge);
    wall_->set_ms(utc_ms(2024, 7, 19, 13));  // Friday 09:00 New York
    EXPECT_EQ(sentence(order()), "the challenge allows no weekend holding: no new orders from Friday 09:00 firm time "
                                 "until the market reopens");
    wall_->set_ms(utc_ms(2024, 7, 21, 21));  // Sunday 17:00
    EXPECT_EQ(code(order()), std::nullopt);

    *engine().challenge_blackouts.lock() = {risk::Blackout{0, kTuesday - 60'000, kTuesday + 60'000, {}, "", "challenge"}};
    wall_->set_ms(kTuesday);
    EXPECT_EQ(code(order()), std::nullopt);  // no_news off: the list is not looked at
    challenge.rules.no_news = true;
    run(challenge);
    EXPECT_EQ(sentence(order()), "the challenge restricts news trading: high-impact release (±2 min)");
}

TEST_F(ChallengeGateTest, BufferOnTheLastEvaluatedEquity) {
    Challenge challenge = make_challenge();
    challenge.state.days = {day_record(challenge_trading_day(kTuesday, ChallengeZone::NewYork, 17 * 60), 10'000,
                                       10'000, 10'000)};
    challenge.state.equity = 9'550;  // daily room 50, buffer 50
    run(challenge);
    EXPECT_EQ(sentence(order()),
              "only 50.00 left today before the challenge's daily loss limit, inside the 50.00 safety buffer");
    challenge.state.equity = 9'480;
    run(challenge);
    EXPECT_EQ(sentence(order()),
              "only 0.00 left today before the challenge's daily loss limit, inside the 50.00 safety buffer");
    challenge.state.days.clear();
    challenge.state.equity = 9'040;
    run(challenge);
    EXPECT_EQ(sentence(order()), "only 40.00 left before the challenge's maximum loss, inside the 50.00 safety buffer");
}

TEST_F(ChallengeGateTest, SnapshotRulesCapPositionsAndTheStopsWorstCase) {
    Challenge challenge = make_challenge();
    challenge.rules.max_positions = 3;
    challenge.rules.max_loss_pct = 20;  // overall room far away
    challenge.state.days = {day_record(challenge_trading_day(kTuesday, ChallengeZone::NewYork, 17 * 60), 10'000,
                                       10'000, 10'000)};
    run(challenge);
    auto three = snapshot(10'000, 3);
    EXPECT_EQ(sentence(order(), &three), "3 positions open (challenge limit 3)");

    // Lots 1, 200 points: worst 200. Daily room' 300 - buffer 50 leaves 250.
    auto fits = snapshot(9'800, 2);
    EXPECT_EQ(code(order(1.0, 200), &fits), std::nullopt);
    auto tight = snapshot(9'740, 2);
    EXPECT_EQ(sentence(order(1.0, 200), &tight),
              "the stop would lose 200.00; the challenge leaves 190.00 today before the daily loss limit after the "
              "50.00 safety buffer (open trades included)");
    auto no_quote = snapshot(9'800);
    no_quote.quote.reset();
    EXPECT_EQ(code(order(), &no_quote), "CHALLENGE_RISK_UNKNOWN");

    // Only a daily limit and no day record yet: no room to measure, passes.
    challenge.rules.max_loss_pct = 0;
    challenge.state.days.clear();
    run(challenge);
    EXPECT_EQ(code(order(), &no_quote), std::nullopt);
}

TEST_F(ChallengeGateTest, FilledOrderMarksTodayOnceAndTellsTheHook) {
    std::vector<Challenge> seen;
    *engine().challenge_hook.lock() = [&seen](const Challenge& c) { seen.push_back(c); };
    Challenge challenge = make_challenge();
    challenge.state.days = {day_record(challenge_trading_day(kTuesday, ChallengeZone::NewYork, 17 * 60), 1, 1, 1)};
    run(challenge);
    mark_challenge_day_traded(engine());
    mark_challenge_day_traded(engine());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].state.days.back().traded);
    EXPECT_TRUE(challenge_get(engine())->state.days.back().traded);

    challenge.state.status = "passed";
    run(challenge);
    mark_challenge_day_traded(engine());
    EXPECT_FALSE(challenge_get(engine())->state.days.back().traded);
}

}  // namespace
}  // namespace vostrel::challenge
