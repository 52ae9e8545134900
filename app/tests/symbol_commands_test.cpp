// The broker symbol command through the dispatcher: with no Expert Advisor
// connected it answers the sentence that says so and sends nothing.

#include <gtest/gtest.h>

#include "app/symbol_commands.hpp"
#include "app/tests/command_test_state.hpp"

namespace vostrel::app {
namespace {

class SymbolCommands : public testing::CommandTest {};

TEST_F(SymbolCommands, OfflineTerminalIsRefusedBeforeAnythingIsQueued) {
    open_state();
    register_symbol_commands(dispatcher_, state_);

    auto result = reply("broker_symbols");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message,
              "MetaTrader is not connected. Start MetaTrader with the Corvale EA on a chart, then try again.");
    auto db = engine().trading_db.lock();
    auto queued = db->query_one("SELECT COUNT(*) FROM commands", [](const sql::Row& row) { return row.int64(0); });
    ASSERT_TRUE(queued && *queued);
    EXPECT_EQ(**queued, 0);
}

}  // namespace
}  // namespace vostrel::app
