// The data quality command as a page calls it: the facts it gathers from
// settings, the link and the secret store reach the report; without a state
// it answers that the app is starting; a failing worker answers its text.

#include <chrono>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "agents/bars/tests/bar_test_store.hpp"
#include "app/data_quality_commands.hpp"
#include "app/tests/command_test_state.hpp"
#include "engine/core/ea_link.hpp"

namespace vostrel::app {
namespace {

using nlohmann::json;

class DataQualityCommands : public testing::CommandTest {
protected:
    void SetUp() override {
        reply_timeout_ = std::chrono::seconds(20);
        auto loaded = settings::default_settings();
        loaded.news.enabled = false;
        open_state(std::move(loaded), bars::testing::memory_history_store());
    }

    json source(const json& report, const std::string& id) {
        for (const auto& row : report.at("sources")) {
            if (row.at("id") == id) return row;
        }
        ADD_FAILURE() << "no source " << id;
        return json();
    }

    secrets::SecretStore secrets_ = secrets::make_memory_secret_store();
};

TEST_F(DataQualityCommands, ReportThroughTheDispatcherCarriesTheGatheredFacts) {
    ASSERT_TRUE(secrets_.set("tiingo_api_key", "t-key"));
    (void)engine::next_command(engine(), "4242", "2.30", "EURUSD", "MT5");  // a poll: the EA is online

    register_data_quality_commands(dispatcher_, state_, secrets_);
    auto result = reply("data_quality_report");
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
