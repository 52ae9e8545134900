// The trading-account commands as a page calls them: the overview, a pending
// entry resolved, the argument checks, the scope and the assignment
// commands, and the account number the app trades.

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agents/accounts/registry.hpp"
#include "app/account_commands.hpp"
#include "app/tests/command_test_state.hpp"

namespace vostrel::app {
namespace {

using engine::testing::kStartMs;
using nlohmann::json;

class AccountCommands : public testing::CommandTest {
protected:
    void SetUp() override {
        auto history = history::open_history_store(folder_.path(), kStartMs);
        ASSERT_TRUE(history.has_value()) << history.error().message;
        open_state(settings::default_settings(), std::move(*history));
        register_account_commands(dispatcher_, state_);
    }

    // The answer with its keys in the order the handler built them.
    std::string call(std::string cmd, json args = json::object()) {
        auto result = reply(std::move(cmd), std::move(args));
        return result ? result->dump() : "error: " + result.error().message;
    }

    void report(std::string server) {
        auto done = accounts::register_seen_account(*state_->history, {"MT5", std::move(server), "10001", "USD", "B"},
                                                    kStartMs);
        ASSERT_TRUE(done.has_value()) << done.error().message;
    }
};

TEST_F(AccountCommands, APendingEntryIsListedAndResolvedOnce) {
    report("Vostrel-Sim");
    report("Vostrel-Sim-2");
    const json overview = json::parse(call("trading_accounts"));
    ASSERT_EQ(overview["pending"].size(), 1u);
    const auto pending_id = overview["pending"][0]["id"];
    const auto account_id = overview["pending"][0]["candidates"][0]["id"];

    const json resolved = json::parse(call("vostrel_account_resolve", {{"pendingId", pending_id}, {"sameAs", account_id}}));
    EXPECT_EQ(resolved["id"], account_id);
    EXPECT_EQ(call("vostrel_account_resolve", {{"pendingId", pending_id}, {"sameAs", nullptr}}),
              "error: that decision was already made");
    const json after = json::parse(call("trading_accounts"));
    EXPECT_TRUE(after["pending"].empty());
    EXPECT_EQ(after["accounts"][1]["aliases"][0]["server"], "Vostrel-Sim-2");
}

TEST_F(AccountCommands, ArgumentsAreCheckedBeforeAnythingIsRead) {
    report("Vostrel-Sim");
    struct Row {
        std::string cmd;
        json args;
        std::string answer;  // the whole answer, or its start
    };
    const std::vector<Row> rows{
        {"vostrel_account_rename", {{"id", 2}, {"name", " Main "}}, R"({"id":2,)"},
        {"vostrel_account_rename", {{"id", 2}}, "error: invalid args `name` for command `vostrel_account_rename`"},
        {"vostrel_account_kind", {{"id", 2}, {"kind", "Demo"}}, "error: an account is demo, live or prop"},
        {"vostrel_account_archive", {{"id", 1}, {"archived", true}},
         "error: Earlier history isn't an account: assign its trades to one instead"},
        {"vostrel_account_archive", {{"id", 2}, {"archived", "yes"}}, "error: invalid args `archived`"},
        {"vostrel_account_resolve", {{"pendingId", 9}, {"sameAs", nullptr}}, "error: that decision was already made"},
        {"legacy_mapping_plan", {{"accountId", 2}, {"mode", "all"}},
         "error: invalid args `mode` for command `legacy_mapping_plan`: unknown variant `all`, expected `confirmed` or "
         "`remaining`"},
        {"legacy_mapping_plan", {{"accountId", 1}, {"mode", "remaining"}},
         "error: choose the account these trades belong to"},
        {"legacy_mapping_apply", {{"accountId", 2}, {"mode", "confirmed"}}, "error: there is nothing to assign"},
        {"legacy_mapping_revert", {{"id", 3}}, "error: no such assignment"},
        {"legacy_mapping_dismiss", {{"dismissed", true}}, "null"},
        {"reporting_account_set", {{"scope", {{"kind", "some"}}}},
         "error: invalid args `scope` for command `reporting_account_set`: unknown variant `some`"},
        {"reporting_account_set", {{"scope", {{"kind", "only"}, {"ids", {9}}}}}, "error: no trading account 9"},
    };
    for (const auto& row : rows) EXPECT_THAT(call(row.cmd, row.args), ::testing::StartsWith(row.answer)) << row.cmd;
    EXPECT_EQ(json::parse(call("reporting_account_set", {{"scope", {"only", {2}}}}))["selected"], 2);
    EXPECT_EQ(json::parse(call("reporting_account"))["label"], "Main");
}

TEST_F(AccountCommands, TheAccountNumberIsDigitsOnlyAndReachesTheEngineAfterASave) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {" 12345 ", "12345"}, {std::string(20, '9'), std::string(20, '9')}, {"  ", ""}};
    for (const auto& [given, stored] : cases) {
        EXPECT_EQ(call("set_vostrel_account", {{"account", given}}), "null");
        EXPECT_EQ(settings::lock_settings(state_->settings)->vostrel_account, stored);
        EXPECT_EQ(engine::status_slot_get(*state_->engine),
                  stored.empty() ? std::nullopt : std::optional<std::string>(stored));
    }
    std::ifstream saved(folder_.path() / "settings.json");
    EXPECT_TRUE(saved.good());
    for (const std::string& bad : std::vector<std::string>{std::string(21, '9'), "12 34", "12a", "-12", "+12", "12.5"}) {
        EXPECT_EQ(call("set_vostrel_account", {{"account", bad}}), "error: an account number has digits only") << bad;
    }
    EXPECT_EQ(settings::lock_settings(state_->settings)->vostrel_account, "");
}

TEST_F(AccountCommands, AFailedSaveIsReportedAndTheEngineIsNotTold) {
    auto blocked = std::make_shared<AppState>(folder_.path() / "settings.json" / "x", state_->engine, state_->history,
                                              settings::default_settings());
    std::ofstream(folder_.path() / "settings.json") << "{}";
    auto set = set_vostrel_account(*blocked, "777");
    ASSERT_FALSE(set.has_value());
    EXPECT_EQ(settings::lock_settings(blocked->settings)->vostrel_account, "777");
    EXPECT_EQ(engine::status_slot_get(*state_->engine), std::nullopt);
}

}  // namespace
}  // namespace vostrel::app
