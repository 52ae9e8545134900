// The MetaTrader setup commands as the Connect page calls them: a machine
// without Wine prefixes, one with a terminal, folders outside the prefixes
// refused, and the settings feeding the one-click connect.

#include <chrono>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "agents/ea_setup/ea_preset.hpp"
#include "agents/ea_setup/tests/fake_wine.hpp"
#include "app/command_executor.hpp"
#include "app/ea_setup_commands.hpp"
#include "engine/core/tests/engine_test_support.hpp"

namespace vostrel::app {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class EaSetupCommands : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        start();
        auto loaded = settings::default_settings();
        loaded.api_key = "the-key";
        loaded.bridge_host = "bridge.local";
        loaded.bridge_port = 8080;
        loaded.brief.symbols = {"XAUUSD"};
        state_ = std::make_shared<AppState>(folder_.path(), engine_, nullptr, std::move(loaded));
        auto setup = std::make_shared<EaSetup>();
        setup->env = wine_.env();
        register_ea_setup_commands(dispatcher_, state_, setup);
    }
    void TearDown() override { executor_.stop(); }

    std::string call(std::string cmd, json args = json::object()) {
        std::promise<Result<json>> answer;
        auto future = answer.get_future();
        dispatcher_.dispatch(CommandCall{"main", std::move(cmd), std::move(args),
                                         [&answer](Result<json> r) { answer.set_value(std::move(r)); }});
        EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        auto result = future.get();
        return result ? result->dump() : "error: " + result.error().message;
    }

    ea_setup::testing::FakeWine wine_;
    CommandExecutor executor_;
    CommandDispatcher dispatcher_{executor_};
    std::shared_ptr<AppState> state_;
};

TEST_F(EaSetupCommands, StatusWithAndWithoutTerminals) {
    auto status = json::parse(call("setup_status"));
    EXPECT_EQ(status["terminals"], json::array());
    EXPECT_EQ(status["host"], "bridge.local");
    EXPECT_EQ(status["hosts_ok"], false);
    EXPECT_EQ(status["listen_port"], 0);
    EXPECT_EQ(status["forward_ok"], false);

    wine_.add_terminal("T", ea_setup::Platform::mt4, "MT4");
    state_->bound_port->store(8080);
    status = json::parse(call("setup_status"));
    ASSERT_EQ(status["terminals"].size(), 1u);
    EXPECT_EQ(status["terminals"][0]["name"], "MT4");
    EXPECT_EQ(status["forward_ok"], true);
}

TEST_F(EaSetupCommands, FoldersOutsideThePrefixesAreRefused) {
    const std::string refused = "error: not a MetaTrader data folder (no MQL4 or MQL5 inside)";
    fs::create_directories(folder_.path() / "MQL5/Experts");
    EXPECT_EQ(call("install_ea", {{"dataDir", folder_.path().string()}}), refused);
    EXPECT_EQ(call("connect_one_click", {{"dataDir", folder_.path().string()}, {"restart", false}}), refused);
    EXPECT_FALSE(fs::exists(folder_.path() / "MQL5/Experts/Corvale.ex5"));
    EXPECT_TRUE(call("install_ea", json::object()).starts_with("error: "));
}

TEST_F(EaSetupCommands, InstallUpdateAndConnectUseTheSettings) {
    const auto data = wine_.add_terminal("T", ea_setup::Platform::mt4, "MT4");
    EXPECT_TRUE(call("install_ea", {{"dataDir", data.string()}}).starts_with("\"Installed v3.05."));
    EXPECT_EQ(call("update_eas", {{"restart", true}, {"reloadCurrent", false}}), "[]");
    EXPECT_EQ(call("add_hosts_entry"), "null");
    EXPECT_EQ(call("add_hosts_entry"), "null");

    const auto result = json::parse(call("connect_one_click", {{"dataDir", data.string()}, {"restart", false}}));
    EXPECT_EQ(result["launched"], true);
    EXPECT_EQ(result["steps"][2]["note"], "address and key written for the EA; it opens on a XAUUSD H1 chart");
    EXPECT_EQ(ea_setup::testing::read_bytes(ea_setup::preset_path(data, ea_setup::Platform::mt4)),
              "ApiBaseUrl=http://bridge.local:8080\r\nApiKey=the-key\r\nPollSeconds=1\r\n");
}

}  // namespace
}  // namespace vostrel::app
