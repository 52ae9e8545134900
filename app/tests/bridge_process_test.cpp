// The real program and the Expert Advisor stand-in as two processes on
// loopback: the stand-in reaches the bridge with the key the page shows, and
// the status then shows it online with its account.

#include <string>

#include <gtest/gtest.h>

#include "app/tests/ea_sim_process.hpp"
#include "app/tests/program_process.hpp"
#include "core/tests/child_process.hpp"

namespace vostrel::app {
namespace {

using namespace page_client;
using vostrel::testing::TempFolder;

TEST(BridgeProcess, TheStandInComesOnlineWithTheKeyThePageShows) {
    TempFolder data;
    const std::uint16_t bridge_port = free_port();
    vostrel::testing::write_text(data.path() / "settings.json", json{{"bridge_port", bridge_port}}.dump());
    auto program = start_serving(data.path(), {"VOSTREL_SECRET_BACKEND=file"});
    const std::string code = json::parse(vostrel::testing::read_text(runtime_file(data.path()))).at("main_code");
    const std::string secret = secret_for(program->port(), code);
    auto status = [&] { return json::parse(ipc(program->port(), "get_status", secret).body()); };

    ASSERT_TRUE(eventually([&] { return status().at("listen_port") == bridge_port; })) << program->output();
    const json before = status();
    EXPECT_EQ(before.at("ea_online"), false);
    EXPECT_EQ(before.at("bridge_port"), bridge_port);
    EXPECT_EQ(before.at("forward_needed"), false);
    EXPECT_EQ(before.at("bridge_error"), nullptr);

    const std::string key = json::parse(ipc(program->port(), "get_bridge_key", secret).body()).get<std::string>();
    ASSERT_FALSE(key.empty());
    const std::string bridge = "http://127.0.0.1:" + std::to_string(bridge_port);
    EaSim sim(data.path() / "ea-sim.log",
              {"--bridge", bridge, "--key", key, "--login", "4242", "--chart", "XAUUSD-M5"});

    ASSERT_TRUE(eventually([&] { return status().at("ea_online") == true; }))
        << status().dump() << "\n" << program->output() << "\n" << sim.output();
    const json online = status();
    EXPECT_EQ(online.at("account"), "4242");
    ASSERT_EQ(online.at("ea_instances").size(), 1u) << online.dump();
    EXPECT_EQ(online.at("ea_instances")[0].at("chart"), "XAUUSD-M5");
    EXPECT_EQ(online.at("ea_instances")[0].at("platform"), "MT5");
    EXPECT_EQ(online.at("ea_refused"), nullptr);
}

}  // namespace
}  // namespace vostrel::app
