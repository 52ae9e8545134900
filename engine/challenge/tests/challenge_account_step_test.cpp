// The challenge step of the account readings: the reading reaches the
// challenge of the same account only, the hook gets the changed copy, and
// a verdict goes out as a risk event.

#include <gtest/gtest.h>

#include "engine/challenge/challenge_cell.hpp"
#include "engine/challenge/tests/challenge_test_support.hpp"
#include "engine/monitor/loss_tracking.hpp"
#include "engine/monitor/tests/monitor_test_support.hpp"

namespace vostrel::challenge {
namespace {

class ChallengeAccountStep : public engine::testing::MonitorTest {
protected:
    void SetUp() override {
        start_at(testing::utc_ms(2024, 7, 16, 14));
        *engine().challenge_hook.lock() = [this](const Challenge& c) { saved.push_back(c); };
        set_challenge(engine(), testing::make_challenge());
    }
    void observe(bridge::Ack reply) { engine::observe_account_reply(engine(), cells_, reply); }
    std::vector<Challenge> saved;
};

TEST_F(ChallengeAccountStep, SnapshotCountsMarketPositionsAndAccountRepliesDoNot) {
    bridge::Ack snapshot = engine::testing::account_reply("10000", "1001", "SNAPSHOT");
    snapshot.fields["BALANCE"] = "10000";
    snapshot.records = {{{"TYPE", "BUY"}}, {{"TYPE", "SELL"}}, {{"TYPE", "BUY_LIMIT"}}};
    observe(snapshot);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].state.positions, 2u);
    EXPECT_FALSE(saved[0].state.days.back().start_flat);

    bridge::Ack other = engine::testing::account_reply("10000", "2002");
    observe(other);
    EXPECT_EQ(saved.size(), 1u);

    observe(engine::testing::account_reply("9000"));  // the static floor of 9,000
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].state.status, "failed");
    EXPECT_EQ(saved[1].state.positions, 2u);  // an ACCOUNT reply gives no count
    const auto events = risk_events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().code, "CHALLENGE_FAILED");
}

}  // namespace
}  // namespace vostrel::challenge
