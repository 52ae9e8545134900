// The challenge commands as the page calls them, and the wiring they use:
// the change hook, the start-up load, the log lines and the news blackouts.

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agents/challenge/challenge_store.hpp"
#include "app/challenge_commands.hpp"
#include "app/challenge_wiring.hpp"
#include "app/tests/command_test_state.hpp"
#include "engine/challenge/challenge_cell.hpp"
#include "engine/challenge/challenge_rules.hpp"

namespace vostrel::app {
namespace {

using nlohmann::json;
using engine::testing::kStartMs;

class ChallengeCommands : public testing::CommandTest {
protected:
    void SetUp() override {
        monotonic_->set({});
        open_state_with_history();
        register_challenge_commands(dispatcher_, state_, [this](std::int64_t, std::int64_t) {
            return Result<std::vector<CalendarRelease>>(releases);
        });
    }
    std::string error_of(std::string cmd, json args) {
        auto answer = reply(std::move(cmd), std::move(args));
        return answer ? "answered" : answer.error().message;
    }
    void connect(std::string account = "1001") { *state_->engine->account_slot.lock() = std::move(account); }
    json start_args(json rules = json::object()) {
        return {{"name", "  Phase run  "}, {"rules", std::move(rules)}, {"startBalance", 10'000}};
    }
    std::vector<challenge::ChallengeSummary> rows() {
        return challenge::list_challenge_history(*state_->history, 50).value();
    }

    std::vector<CalendarRelease> releases;
};

TEST_F(ChallengeCommands, StartChecksInOrderAndStoresNothingWhenRefused) {
    struct Row {
        json args;
        std::string error;  // the whole sentence, or its start
    };
    const std::string bad_rules = "invalid args `rules` for command `challenge_start`";
    const std::vector<Row> rows_{
        {start_args({{"max_lots", nullptr}, {"daily_loss_pct", 90}}), bad_rules},
        {start_args({{"reset_hour", 8.5}}), bad_rules},
        {start_args({{"reset_hour", -1}}), bad_rules},
        {start_args({{"zone", "tokyo"}}), bad_rules},
        {start_args(json::array({"custom", json::array(), 5.0, "higher", false, 10.0, "static", true, "utc", 17, 0, 0,
                                 0, 0.0, false, 2, false, 16, 0.0, 0, 0.5, 0.0, "extra"})),
         bad_rules},
        {start_args({{"daily_loss_pct", 50.5}}), "daily loss must be 0-50%"},
        {{{"name", "x"}, {"rules", json::object()}, {"startBalance", 0}}, "enter the account balance the phase starts with"},
        {{{"name", "x"}, {"rules", json::object()}, {"startBalance", 1e12}}, "enter the account balance the phase starts with"},
        {start_args(), "Connect MetaTrader first: a challenge belongs to the account it runs on."},
    };
    for (const auto& row : rows_) {
        EXPECT_EQ(error_of("challenge_start", row.args).rfind(row.error, 0), 0u) << row.args.dump();
    }
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(challenge::challenge_get(*state_->engine));
}

TEST_F(ChallengeCommands, StartFixesPhaseNameAndTimeThenReplacesTheRun) {
    connect();
    json args = start_args({{"targets_pct", {8, 4}}});
    args["phase"] = 7;
    args["startMs"] = time::now_ms() + 60'000;
    args["startBalance"] = 999999999999.99;
    auto answer = reply("challenge_start", args);
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ((*answer)["phase"], 2);
    EXPECT_EQ((*answer)["name"], "Phase run");
    EXPECT_EQ((*answer)["account"], "1001");
    EXPECT_EQ((*answer)["rules"]["daily_loss_pct"], 5.0);
    EXPECT_GE((*answer)["start_ms"].get<std::int64_t>(), time::now_ms() - 60'000);
    EXPECT_FALSE(log_->find(log::Level::info, kChallengeTarget, "challenge started: \"Phase run\" phase 2").empty());

    args = {{"name", "   "}, {"rules", {{"targets_pct", json::array()}}}, {"startBalance", 5'000}, {"startMs", 1234}};
    answer = reply("challenge_start", args);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["name"], "Challenge");
    EXPECT_EQ((*answer)["phase"], 1);
    EXPECT_EQ((*answer)["start_ms"], 1234);
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].status, "ended");
    EXPECT_FALSE(stored[1].active);
    EXPECT_EQ(stored[0].run_id, stored[0].id);

    const auto overview = reply("challenge_overview");
    ASSERT_TRUE(overview);
    EXPECT_EQ((*overview)["active"]["id"], stored[0].id);
    EXPECT_EQ((*overview)["history"].size(), 2u);
    EXPECT_EQ((*overview)["calendar_off"], false);
}

TEST_F(ChallengeCommands, UpdateKeepsAVerdictReachedWhileItWaits) {
    connect();
    ASSERT_TRUE(reply("challenge_start", start_args()));
    std::optional<history::HistoryStore::Guard> held(history::lock_history_db(*state_->history));
    auto pending = std::async(std::launch::async, [this] {
        return challenge_update(*state_, no_calendar_releases, "", challenge::builtin_challenge_presets()[1].rules);
    });
    // While the command waits for the store, the engine fails the phase.
    for (int i = 0; i < 200 && challenge::challenge_get(*state_->engine)->rules.preset != "one_step"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    {
        auto cell = state_->engine->active_challenge.lock();
        (*cell)->state.status = "failed";
        (*cell)->state.reason = "daily loss limit";
    }
    held.reset();
    const auto answer = pending.get();
    ASSERT_TRUE(answer) << answer.error().message;
    const auto now = challenge::challenge_get(*state_->engine);
    EXPECT_EQ(now->state.status, "failed");
    EXPECT_EQ(now->rules.preset, "one_step");
    EXPECT_EQ(now->name, "Phase run");
}

TEST_F(ChallengeCommands, NextPhaseOnlyAfterAPassAndEndClearsEverything) {
    EXPECT_EQ(error_of("challenge_next_phase", {{"startBalance", 10'000}}), "no challenge is running");
    connect();
    ASSERT_TRUE(reply("challenge_start", start_args({{"targets_pct", {10}}})));
    EXPECT_EQ(error_of("challenge_next_phase", {{"startBalance", 10'000}}),
              "the next phase starts once this one has passed");
    install_challenge_hook(*state_->engine, state_->history);
    {
        auto cell = state_->engine->active_challenge.lock();
        (*cell)->state.status = "passed";
    }
    challenge::notify_challenge_hook(*state_->engine, *challenge::challenge_get(*state_->engine));
    auto answer = reply("challenge_next_phase", {{"startBalance", 11'000}});
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ((*answer)["phase"], 2);
    EXPECT_EQ((*answer)["target_pct"], nullptr);
    EXPECT_FALSE(log_->find(log::Level::info, kChallengeTarget, "challenge funded stage:").empty());
    auto stored = rows();
    EXPECT_EQ(stored[1].status, "passed");
    EXPECT_EQ(stored[0].run_id, stored[1].id);

    *state_->engine->challenge_blackouts.lock() = {risk::Blackout{}};
    answer = reply("challenge_end");
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->is_null());
    EXPECT_FALSE(challenge::challenge_get(*state_->engine));
    EXPECT_TRUE(state_->engine->challenge_blackouts.lock()->empty());
    stored = rows();
    EXPECT_EQ(stored[0].status, "ended");
    EXPECT_FALSE(stored[0].active);
    EXPECT_FALSE(log_->find(log::Level::info, kChallengeTarget, "phase 2 ended (active); its checks no longer apply").empty());
    EXPECT_TRUE(reply("challenge_end"));
}

TEST_F(ChallengeCommands, StartUpLoadsTheNewestActiveChallenge) {
    challenge::Challenge c;
    c.name = "older";
    c.account = "1001";
    ASSERT_TRUE(challenge::start_challenge(*state_->history, c, std::nullopt));
    c.name = "newer";
    c.state.status = "passed";
    ASSERT_TRUE(challenge::start_challenge(*state_->history, c, std::nullopt));
    install_challenge_hook(*state_->engine, state_->history);
    EXPECT_EQ(challenge::challenge_get(*state_->engine)->name, "newer");
    EXPECT_FALSE(
        log_->find(log::Level::info, kChallengeTarget, "challenge \"newer\" phase 1 on account 1001 is active (passed)")
            .empty());
}

TEST_F(ChallengeCommands, NewsBlackoutsFollowTheCalendarWhileNoNewsIsOn) {
    const std::int64_t at = time::now_ms() + 3'600'000;
    releases = {{at, "USD", "Payrolls ", "high"}, {at, "EUR", "CPI", "medium"}, {at, "", "G7", "High"},
                {at, "all", "Summit", "high"}};
    connect();
    ASSERT_TRUE(reply("challenge_start", start_args({{"no_news", true}, {"news_minutes", 30}})));
    auto list = *state_->engine->challenge_blackouts.lock();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (risk::Blackout{0, at - 1'800'000, at + 1'800'000, {"USD"}, "USD Payrolls", "challenge"}));
    EXPECT_TRUE(list[1].symbols.empty());
    EXPECT_EQ(challenge_blackout_from_event(releases[0], 0).end_ms, at + 60'000);

    ASSERT_TRUE(reply("challenge_update", {{"name", ""}, {"rules", {{"no_news", false}}}}));
    EXPECT_TRUE(state_->engine->challenge_blackouts.lock()->empty());
}

TEST(ChallengeLogLines, RulesLineAndAutoFlattenWarning) {
    engine::testing::LogCapture log;
    challenge::Challenge c;
    c.name = "A";
    c.account = "7";
    c.start_balance = 10'000;
    c.rules = challenge::default_challenge_rules();
    log_challenge_rules("challenge started", c);
    EXPECT_EQ(log->find(log::Level::info, kChallengeTarget),
              std::vector<std::string>{"challenge started: \"A\" phase 1 on account 7, start balance 10000.00: target "
                                       "Some(10.0)%, daily loss 5% (Higher), maximum loss 10% (Static), 4 trading "
                                       "days, buffer 0.5%"});
    EXPECT_TRUE(log->find(log::Level::warn, kChallengeTarget).empty());
    c.phase = 3;
    c.rules.auto_flatten_pct = 50;
    log_challenge_rules("challenge funded stage", c);
    EXPECT_FALSE(log->find(log::Level::info, kChallengeTarget, "target None%").empty());
    EXPECT_EQ(log->find(log::Level::warn, kChallengeTarget),
              std::vector<std::string>{"challenge auto-flatten is ON: every open position is closed once today's loss "
                                       "reaches 50% of the daily limit"});
}

}  // namespace
}  // namespace vostrel::app
