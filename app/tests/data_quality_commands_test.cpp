// The data quality command as a page calls it: the facts it gathers from
// settings, the link and the secret store reach the report; without a state
// it answers that the app is starting; a failing worker answers its text.

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "agents/bars/tests/bar_test_store.hpp"
#include "app/command_executor.hpp"
#include "app/data_quality_commands.hpp"
#include "engine/core/ea_link.hpp"
#include "engine/core/tests/engine_test_support.hpp"

namespace vostrel::app {
namespace {

using nlohmann::json;

class DataQualityCommands : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        start();
        auto loaded = settings::default_settings();
        loaded.news.enabled = false;
        state_ = std::make_shared<AppState>(folder_.path(), engine_, bars::testing::memory_history_store(),
                                            std::move(loaded));
    }

    json source(const json& report, const std::string& id) {
        for (const auto& row : report.at("sources")) {
            if (row.at("id") == id) return row;
        }
        ADD_FAILURE() << "no source " << id;
        return json();
    }

    secrets::SecretStore secrets_ = secrets::make_memory_secret_store();
    std::shared_ptr<AppState> state_;
};

TEST_F(DataQualityCommands, ReportThroughTheDispatcherCarriesTheGatheredFacts) {
    ASSERT_TRUE(secrets_.set("tiingo_api_key", "t-key"));
    (void)engine::next_command(engine(), "4242", "2.30", "EURUSD", "MT5");  // a poll: the EA is online

    CommandExecutor executor;
    CommandDispatcher dispatcher{executor};
    register_data_quality_commands(dispatcher, state_, secrets_);
    std::promise<Result<AnswerJson>> answer;
    auto future = answer.get_future();
    dispatcher.dispatch(CommandCall{"main", "data_quality_report", json::object(),
                                    [&answer](Result<AnswerJson> r) { answer.set_value(std::move(r)); }});
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    auto result = future.get();
    executor.stop();
    ASSERT_TRUE(result) << result.error().message;

    const json report = json::parse(result->dump());
    EXPECT_EQ(report.at("checked_ms"), engine::testing::kStartMs);
    EXPECT_EQ(report.at("errors"), json::array());
    EXPECT_EQ(report.at("compared"), 0);
    EXPECT_EQ(source(report, "metatrader").at("quality"), "ok");
    EXPECT_EQ(source(report, "news").at("off"), true);      // switched off in the settings
    EXPECT_EQ(source(report, "earnings").at("off"), true);  // no Finnhub key saved
    EXPECT_EQ(source(report, "tiingo").at("off"), false);   // its key is saved
    EXPECT_EQ(source(report, "calendar").at("off"), false);
}

TEST_F(DataQualityCommands, NoStateMeansTheAppIsStillStarting) {
    auto answer = data_quality_report(nullptr, secrets_);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, "the app is still starting");
}

TEST_F(DataQualityCommands, AFailingWorkerAnswersWithItsText) {
    auto parts = bars::default_data_quality_parts();
    parts.check_prices = [](sql::Connection&, std::int64_t) -> Result<std::uint64_t> {
        throw std::runtime_error("the report worker stopped");
    };
    auto answer = data_quality_report(state_, secrets_, parts);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, "the report worker stopped");
}

}  // namespace
}  // namespace vostrel::app
