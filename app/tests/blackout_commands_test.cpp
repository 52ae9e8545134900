// The blackout commands as a page calls them: both written forms of a new
// blackout with their defaults, the list, removal, and refused input that
// stores nothing.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/blackout_commands.hpp"
#include "app/tests/command_test_state.hpp"

namespace vostrel::app {
namespace {

using nlohmann::json;
using engine::testing::kStartMs;

class BlackoutCommands : public testing::CommandTest {
protected:
    void SetUp() override {
        monotonic_->set({});
        open_state();
        register_blackout_commands(dispatcher_, state_);
    }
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
