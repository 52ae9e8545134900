#include "agents/challenge/challenge_store.hpp"

#include <gtest/gtest.h>

#include "agents/history/tests/history_test_db.hpp"
#include "engine/challenge/challenge_documents.hpp"
#include "engine/challenge/challenge_rules.hpp"

namespace vostrel::challenge {
namespace {

class ChallengeStoreTest : public history::testing::HistoryDbTest {
protected:
    Challenge challenge(std::string name = "Run", std::uint32_t phase = 1) {
        Challenge c;
        c.name = std::move(name);
        c.account = "1001";
        c.rules = default_challenge_rules();
        c.start_balance = 10'000;
        c.start_ms = 5;
        c.phase = phase;
        return c;
    }
    std::int64_t start(const Challenge& c, std::optional<std::int64_t> run = std::nullopt) {
        auto id = start_challenge(*store_, c, run);
        EXPECT_TRUE(id) << id.error().message;
        return id.value_or(0);
    }
    std::vector<ChallengeSummary> history(std::int32_t limit = 50) {
        auto list = list_challenge_history(*store_, limit);
        EXPECT_TRUE(list) << list.error().message;
        return list.value_or(std::vector<ChallengeSummary>{});
    }
};

TEST_F(ChallengeStoreTest, StartsEndAndChainPhasesOfARun) {
    const std::int64_t first = start(challenge());
    auto rows = history();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].run_id, first);
    EXPECT_TRUE(rows[0].active);
    EXPECT_FALSE(rows[0].ended_ms);

    // Passed, then the next phase in the same run: the passed row keeps its verdict.
    Challenge passed = challenge();
    passed.id = first;
    passed.state.status = "passed";
    passed.state.ended_ms = 77;
    ASSERT_TRUE(update_challenge(*store_, passed));
    EXPECT_EQ(*challenge_run_id(*store_, first), first);
    const std::int64_t second = start(challenge("Run", 2), first);
    rows = history();
    EXPECT_EQ(rows[0].id, second);
    EXPECT_EQ(rows[0].run_id, first);
    EXPECT_EQ(rows[0].phase, 2u);
    EXPECT_EQ(rows[1].status, "passed");
    EXPECT_EQ(rows[1].ended_ms, 77);
    EXPECT_FALSE(rows[1].active);

    // A new start replaces a still-active challenge: it ends at the new row's creation.
    const std::int64_t third = start(challenge("Other"));
    rows = history();
    EXPECT_EQ(rows[1].status, "ended");
    ASSERT_TRUE(rows[1].ended_ms);
    EXPECT_GT(*rows[1].ended_ms, 1'600'000'000'000);
    EXPECT_EQ(rows[0].run_id, third);

    ASSERT_TRUE(end_active_challenge(*store_, 999));
    rows = history();
    EXPECT_EQ(rows[0].status, "ended");
    EXPECT_EQ(rows[0].ended_ms, 999);
    EXPECT_FALSE(rows[0].active);
    EXPECT_FALSE(*load_active_challenge(*store_));
    EXPECT_FALSE(*challenge_run_id(*store_, 12345));
}

TEST_F(ChallengeStoreTest, LateSaveNeverRewritesAnEndedRow) {
    Challenge c = challenge();
    c.id = start(c);
    ASSERT_TRUE(end_active_challenge(*store_, 50));
    c.state.status = "failed";
    c.state.reason = "late";
    c.name = "renamed";
    ASSERT_TRUE(update_challenge(*store_, c));
    const auto rows = history();
    EXPECT_EQ(rows[0].status, "ended");
    EXPECT_EQ(rows[0].reason, "");
    EXPECT_EQ(rows[0].name, "Run");
    Challenge none = challenge();  // id 0: no row, still success
    EXPECT_TRUE(update_challenge(*store_, none));
}

TEST_F(ChallengeStoreTest, ReadsRowsBackWithColumnsOverDocumentsAndDefaults) {
    Challenge c = challenge();
    c.state.balance = 10'400;
    c.state.days = {ChallengeDay{"2024-07-16", 1, 1, 2, true, false, false}};
    c.rules.max_lots = 0.25;
    c.id = start(c);
    auto loaded = load_active_challenge(*store_);
    ASSERT_TRUE(loaded && *loaded);
    EXPECT_EQ((*loaded)->challenge, c);
    EXPECT_EQ(history()[0].trading_days, 1u);
    EXPECT_EQ(history()[0].balance, 10'400);

    exec("UPDATE challenges SET rules = '{}', state = '{}', status = 'failed', reason = 'r', ended_ms = 9");
    loaded = load_active_challenge(*store_);
    EXPECT_EQ((*loaded)->challenge.rules, default_challenge_rules());
    EXPECT_EQ((*loaded)->challenge.state.status, "failed");
    EXPECT_EQ((*loaded)->challenge.state.ended_ms, 9);
    EXPECT_TRUE((*loaded)->challenge.state.days.empty());

    // Two active rows: the newest wins.
    exec("INSERT INTO challenges (run_id, phase, name, account, start_balance, start_ms, rules, state, status, "
         "created_ms) VALUES (0, 1, 'newer', 'x', 1, 1, '', '', 'active', 1)");
    EXPECT_EQ((*load_active_challenge(*store_))->challenge.name, "newer");

    exec("UPDATE challenges SET start_ms = 'soon' WHERE name = 'newer'");
    EXPECT_FALSE(load_active_challenge(*store_));
    EXPECT_FALSE(list_challenge_history(*store_, 50));
}

TEST_F(ChallengeStoreTest, HistoryHoldsTheNewestRowsFirst) {
    for (int i = 0; i < 60; ++i) {
        exec("INSERT INTO challenges (run_id, phase, name, account, start_balance, start_ms, rules, state, "
             "status, active, created_ms) VALUES (0, 1, 'c', 'a', 1, 1, '{}', '{}', 'ended', 0, 1)");
    }
    const auto rows = history();
    ASSERT_EQ(rows.size(), 50u);
    EXPECT_EQ(rows.front().id, 60);
    EXPECT_EQ(rows.back().id, 11);
}

}  // namespace
}  // namespace vostrel::challenge
