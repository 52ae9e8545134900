#pragma once
// The set-up page command tests share: an engine on a fresh "trading.db" with
// hand-moved clocks, the app state over it, and a dispatcher whose answers a
// test waits for.

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agents/history/open_history.hpp"
#include "app/app_state.hpp"
#include "app/command_dispatcher.hpp"
#include "app/command_executor.hpp"
#include "engine/core/tests/engine_test_support.hpp"

namespace vostrel::app::testing {

class CommandTest : public engine::testing::EngineTest {
protected:
    void TearDown() override { executor_.stop(); }

    // Starts the engine and builds the state over it, with settings saved in `data_dir`.
    void open_state(const std::filesystem::path& data_dir, settings::Settings loaded = settings::default_settings(),
                    history::SharedHistoryStore history = nullptr) {
        start();
        state_ = std::make_shared<AppState>(data_dir, engine_, std::move(history), std::move(loaded));
    }
    void open_state(settings::Settings loaded = settings::default_settings(), history::SharedHistoryStore history = nullptr) {
        open_state(folder_.path(), std::move(loaded), std::move(history));
    }

    // As open_state, with the history store on a fresh file in the test's folder.
    void open_state_with_history(settings::Settings loaded = settings::default_settings()) {
        auto history = history::open_history_store(folder_.path(), 1);
        ASSERT_TRUE(history) << history.error().message;
        open_state(std::move(loaded), std::move(*history));
    }

    // The answer exactly as the handler built it.
    Result<AnswerJson> reply(std::string cmd, nlohmann::json args = nlohmann::json::object()) {
        std::promise<Result<AnswerJson>> answer;
        auto future = answer.get_future();
        dispatcher_.dispatch(CommandCall{"main", std::move(cmd), std::move(args),
                                         [&answer](Result<AnswerJson> r) { answer.set_value(std::move(r)); }});
        EXPECT_EQ(future.wait_for(reply_timeout_), std::future_status::ready);
        return future.get();
    }

    // The answer as text with its object keys sorted, or "error: " and the sentence.
    std::string call(std::string cmd, nlohmann::json args = nlohmann::json::object()) {
        auto result = reply(std::move(cmd), std::move(args));
        return result ? nlohmann::json(*result).dump() : "error: " + result.error().message;
    }

    std::chrono::seconds reply_timeout_{10};
    std::shared_ptr<AppState> state_;
    CommandExecutor executor_;
    CommandDispatcher dispatcher_{executor_};
};

}  // namespace vostrel::app::testing
