// The broker symbol command through the dispatcher: with no Expert Advisor
// connected it answers the sentence that says so and sends nothing.

#include <chrono>
#include <future>

#include <gtest/gtest.h>

#include "app/command_executor.hpp"
#include "app/symbol_commands.hpp"
#include "engine/core/tests/engine_test_support.hpp"

namespace vostrel::app {
namespace {

class SymbolCommands : public engine::testing::EngineTest {};

TEST_F(SymbolCommands, OfflineTerminalIsRefusedBeforeAnythingIsQueued) {
    start();
    auto state = std::make_shared<AppState>(folder_.path(), engine_, nullptr, settings::default_settings());
    CommandExecutor executor;
    CommandDispatcher dispatcher{executor};
    register_symbol_commands(dispatcher, state);

    std::promise<Result<AnswerJson>> answer;
    auto future = answer.get_future();
    dispatcher.dispatch(CommandCall{"main", "broker_symbols", nlohmann::json::object(),
                                    [&answer](Result<AnswerJson> r) { answer.set_value(std::move(r)); }});
    ASSERT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto result = future.get();
    executor.stop();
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
