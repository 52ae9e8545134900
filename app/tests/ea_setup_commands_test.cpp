// The MetaTrader setup commands as the Connect page calls them: a machine
// without Wine prefixes, one with a terminal, folders outside the prefixes
// refused, and the settings feeding the one-click connect.

#include <string>

#include <gtest/gtest.h>

#include "agents/ea_setup/ea_preset.hpp"
#include "agents/ea_setup/tests/fake_wine.hpp"
#include "app/ea_setup_commands.hpp"
#include "app/tests/command_test_state.hpp"

namespace vostrel::app {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class EaSetupCommands : public testing::CommandTest {
protected:
    void SetUp() override {
        auto loaded = settings::default_settings();
        loaded.api_key = "the-key";
        loaded.bridge_host = "bridge.local";
        loaded.bridge_port = 8080;
        loaded.brief.symbols = {"XAUUSD"};
        open_state(std::move(loaded));
        auto setup = std::make_shared<EaSetup>();
        setup->env = wine_.env();
        register_ea_setup_commands(dispatcher_, state_, setup);
    }

    ea_setup::testing::FakeWine wine_;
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
