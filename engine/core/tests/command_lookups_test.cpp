#include "engine/core/command_lookups.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/tests/engine_test_support.hpp"

namespace vostrel::engine {
namespace {

using testing::EngineTest;

class CommandLookups : public EngineTest {
protected:
    void SetUp() override {
        start();
        for (const auto& [id, at] : std::vector<std::pair<std::string, std::int64_t>>{
                 {"a", 100}, {"b", 200}, {"c", 200}, {"d", 300}}) {
            seed_row({.id = id, .wire = "ACCOUNT", .state = "done", .created_at = at});
        }
    }

    std::vector<std::string> ids(std::optional<std::int64_t> from, std::optional<std::int64_t> to,
                                 std::uint32_t limit = 10) {
        auto db = engine().trading_db.lock();
        auto rows = commands_between(*db, from, to, limit);
        EXPECT_TRUE(rows.has_value());
        std::vector<std::string> found;
        if (rows) {
            for (const auto& row : *rows) found.push_back(row.id);
        }
        return found;
    }
};

TEST_F(CommandLookups, ARangeIsNewestFirstWithItsLowerBoundIncluded) {
    using Ids = std::vector<std::string>;
    EXPECT_EQ(ids(std::nullopt, std::nullopt), (Ids{"d", "c", "b", "a"}));
    EXPECT_EQ(ids(std::nullopt, std::nullopt, 2), (Ids{"d", "c"}));
    EXPECT_EQ(ids(200, std::nullopt), (Ids{"d", "c", "b"}));
    EXPECT_EQ(ids(std::nullopt, 200), (Ids{"a"}));
    EXPECT_EQ(ids(200, 200), Ids{});
}

TEST_F(CommandLookups, TheEventCarriesTheStoredStateAndReply) {
    exec("UPDATE commands SET ack = 'OK|ACCOUNT|EQUITY|5' WHERE id = 'b'");
    auto events = engine().subscribe();
    emit_command_event(engine(), "missing");
    emit_command_event(engine(), "b");
    auto sent = events.try_recv();
    auto* event = std::get_if<EngineEvent>(&sent);
    ASSERT_TRUE(event && std::holds_alternative<event::Command>(*event));
    const auto& command = std::get<event::Command>(*event);
    EXPECT_EQ(command.id, "b");
    EXPECT_EQ(command.state, "done");
    ASSERT_TRUE(command.ack);
    EXPECT_EQ(command.ack->fields.at("EQUITY"), "5");
    EXPECT_TRUE(std::holds_alternative<Empty>(events.try_recv()));
}

}  // namespace
}  // namespace vostrel::engine
