// The blackout commands as a page calls them: both written forms of a new
// blackout with their defaults, the list, removal, and refused input that
// stores nothing.

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/blackout_commands.hpp"
#include "app/command_executor.hpp"
#include "engine/core/tests/engine_test_support.hpp"

namespace vostrel::app {
namespace {

using nlohmann::json;
using engine::testing::kStartMs;

class BlackoutCommands : public ::testing::Test {
protected:
    void SetUp() override {
        auto db = engine::open_trading_db_file(folder.path() / "trading.db");
        ASSERT_TRUE(db.has_value());
        auto trading = engine::make_engine(engine::EngineTimeouts{}, std::move(*db), risk::RiskLimits{},
                                           engine::EngineClocks{wall, monotonic, std::chrono::milliseconds(2)});
        state = std::make_shared<AppState>(folder.path(), trading, nullptr, settings::default_settings());
        register_blackout_commands(dispatcher, state);
    }
    void TearDown() override { executor.stop(); }

    std::string call(std::string cmd, json args = json::object()) {
        std::promise<Result<json>> answer;
        auto future = answer.get_future();
        dispatcher.dispatch(CommandCall{"main", std::move(cmd), std::move(args),
                                        [&answer](Result<json> r) { answer.set_value(std::move(r)); }});
        EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        auto result = future.get();
        return result ? result->dump() : "error: " + result.error().message;
    }

    engine::testing::TempFolder folder;
    std::shared_ptr<time::ManualWallClock> wall = std::make_shared<time::ManualWallClock>(kStartMs);
    std::shared_ptr<time::ManualMonotonicClock> monotonic = std::make_shared<time::ManualMonotonicClock>();
    std::shared_ptr<AppState> state;
    CommandExecutor executor;
    CommandDispatcher dispatcher{executor};
};

TEST_F(BlackoutCommands, AddListAndRemoveInBothWrittenForms) {
    const json later = kStartMs + 60'000;
    EXPECT_EQ(call("add_blackout", {{"blackout", {{"start_ms", kStartMs}, {"end_ms", later}}}}), "1");
    EXPECT_EQ(call("add_blackout", {{"blackout", {kStartMs - 1, later, {" eurusd ", "gbp|usd"}, "NFP", "calendar"}}}),
              "2");
    EXPECT_EQ(call("add_blackout", {{"blackout", {{"start_ms", kStartMs - 1}, {"end_ms", kStartMs}}}}), "3");

    const json listed = json::parse(call("list_blackouts"));
    EXPECT_EQ(listed, json::parse(R"([
        {"id": 2, "start_ms": 1699999999999, "end_ms": 1700000060000, "symbols": ["EURUSD", "GBPUSD"],
         "reason": "NFP", "source": "calendar"},
        {"id": 1, "start_ms": 1700000000000, "end_ms": 1700000060000, "symbols": [], "reason": "",
         "source": "manual"}])"));

    EXPECT_EQ(call("remove_blackout", {{"id", 2}}), "true");
    EXPECT_EQ(call("remove_blackout", {{"id", 2}}), "false");
    EXPECT_EQ(json::parse(call("list_blackouts")).size(), 1u);
}

TEST_F(BlackoutCommands, RefusedInputStoresNothing) {
    const std::string unreadable = "error: invalid args `blackout` for command `add_blackout`: ";
    struct Row {
        std::string cmd;
        json args;
        std::string answer;  // the whole answer, or its start
    };
    const std::vector<Row> rows{
        {"add_blackout", {{"blackout", {{"start_ms", kStartMs}, {"end_ms", kStartMs}}}},
         "error: blackout must end after it starts"},
        {"add_blackout", {{"blackout", {kStartMs + 5, kStartMs}}}, "error: blackout must end after it starts"},
        {"add_blackout", json::object(), unreadable},
        {"add_blackout", {{"blackout", "tomorrow"}}, unreadable},
        {"add_blackout", {{"blackout", {kStartMs}}}, unreadable},
        {"add_blackout", {{"blackout", {{"end_ms", kStartMs}}}}, unreadable + "missing field `start_ms`"},
        {"add_blackout", {{"blackout", {{"start_ms", "1"}, {"end_ms", kStartMs}}}}, unreadable},
        {"add_blackout", {{"blackout", {{"start_ms", 1.5}, {"end_ms", kStartMs}}}}, unreadable},
        {"add_blackout", {{"blackout", {{"start_ms", 1}, {"end_ms", kStartMs}, {"symbols", "EURUSD"}}}}, unreadable},
        {"add_blackout", {{"blackout", {{"start_ms", 1}, {"end_ms", kStartMs}, {"source", nullptr}}}}, unreadable},
        {"add_blackout", {{"blackout", {1, kStartMs, {}, "", "manual", "extra"}}}, unreadable},
        {"remove_blackout", {{"id", "1"}}, "error: invalid args `id` for command `remove_blackout`: "},
        {"remove_blackout", json::object(), "error: invalid args `id` for command `remove_blackout`: "},
    };
    for (const auto& row : rows) {
        const std::string got = call(row.cmd, row.args);
        EXPECT_TRUE(got.starts_with(row.answer)) << row.args.dump() << ": " << got;
    }
    EXPECT_EQ(call("list_blackouts"), "[]");
}

}  // namespace
}  // namespace vostrel::app
