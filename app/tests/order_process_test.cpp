// Orders end to end: the real program and the terminal stand-in as two
// processes. A preview answers from the stand-in's snapshot, an order
// reaches the stand-in and comes back filled, an order refused by the risk
// checks is stored as blocked and never reaches the stand-in, and bad
// arguments are refused without writing anything.

#include <gtest/gtest.h>

// The program and the stand-in are named by the build; without them there is nothing to run.
#if defined(VOSTREL_BINARY) && defined(VOSTREL_EA_SIM)

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/tests/ea_sim_process.hpp"
#include "app/tests/program_process.hpp"
#include "core/tests/child_process.hpp"

namespace vostrel::app {
namespace {

using namespace page_client;
using vostrel::testing::TempFolder;


class OrderProcess : public ::testing::Test {
protected:
    void SetUp() override {
        const std::uint16_t bridge_port = free_port();
        vostrel::testing::write_text(data_.path() / "settings.json",
                                     json{{"bridge_port", bridge_port}, {"terms_accepted_version", "2026-11-11"}}.dump());
        program_ = start_serving(data_.path(), {"VOSTREL_SECRET_BACKEND=file"});
        const std::string code = json::parse(vostrel::testing::read_text(runtime_file(data_.path()))).at("main_code");
        secret_ = secret_for(program_->port(), code);
        const std::string key = call("get_bridge_key").get<std::string>();
        sim_ = std::make_unique<EaSim>(
            data_.path() / "ea-sim.log",
            std::vector<std::string>{"--bridge", "http://127.0.0.1:" + std::to_string(bridge_port), "--key", key,
                                     "--login", "4242", "--chart", "EURUSD-H1"});
        ASSERT_TRUE(eventually([&] { return call("get_status").at("ea_online") == true; }))
            << program_->output() << "\n" << sim_->output();
    }

    // The answer's body, or {"error": ...} for a refused call.
    json call(std::string_view command, json args = json::object()) {
        return json::parse(ipc(program_->port(), command, secret_, args.dump()).body());
    }

    json recent() { return call("recent_commands", {{"limit", 20}}); }

    TempFolder data_;
    std::unique_ptr<Program> program_;
    std::string secret_;
    std::unique_ptr<EaSim> sim_;
};

TEST_F(OrderProcess, PreviewThenAnOrderThatFills) {
    const json preview = call("preview_order", {{"symbol", " eurusd"}, {"slPoints", 200}, {"lots", 0.1}});
    ASSERT_FALSE(preview.contains("error")) << preview.dump() << "\n" << program_->output();
    EXPECT_EQ(preview.at("symbol"), "EURUSD");
    EXPECT_EQ(preview.at("side"), "BUY");
    EXPECT_GT(preview.at("equity").get<double>(), 0.0);

    const json filled = call("place_order", {{"side", "BUY"}, {"symbol", "EURUSD"}, {"lots", 0.1},
                                             {"slPoints", 200}, {"tpPoints", 400}});
    ASSERT_EQ(filled.value("status", ""), "ok") << filled.dump() << "\n" << program_->output();
    EXPECT_FALSE(filled.at("fields").value("TICKET", "").empty()) << filled.dump();
    EXPECT_NE(sim_->output().find("ran BUY 0.10 EURUSD"), std::string::npos) << sim_->output();
    const json rows = recent();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].at("id"), filled.at("req_id")) << rows.dump();
}

TEST_F(OrderProcess, ARefusedOrderIsStoredBlockedAndNeverReachesTheStandIn) {
    ASSERT_EQ(call("set_trading_halted", {{"halted", true}}), nullptr);
    const json refused = call("place_order", {{"side", "SELL"}, {"symbol", "EURUSD"}, {"lots", 0.37},
                                              {"slPoints", 200}, {"tpPoints", 0}});
    ASSERT_TRUE(refused.contains("error")) << refused.dump();
    EXPECT_EQ(refused.at("error").get<std::string>().rfind("blocked by risk manager: ", 0), 0u) << refused.dump();
    const json rows = recent();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].at("state"), "blocked") << rows.dump();
    // A preview still reaches the stand-in, so it was polling all along; it
    // tells the same refusal without its code.
    const json preview = call("preview_order", {{"symbol", "EURUSD"}, {"slPoints", 200}, {"lots", 0.37}});
    ASSERT_FALSE(preview.contains("error")) << preview.dump();
    EXPECT_EQ(preview.at("blocked"), "trading is halted");
    EXPECT_EQ(sim_->output().find("SELL 0.37"), std::string::npos) << sim_->output();
}

TEST_F(OrderProcess, BadArgumentsAreRefusedAndWriteNothing) {
    const std::vector<json> bad{
        {{"side", "buy"}, {"symbol", "EURUSD"}, {"lots", 0.1}, {"slPoints", 200}, {"tpPoints", 0}},
        {{"side", "BUY"}, {"symbol", "EURUSD"}, {"lots", 0.1}, {"slPoints", -5}, {"tpPoints", 0}},
        {{"side", "BUY"}, {"symbol", "EURUSD"}, {"slPoints", 200}, {"tpPoints", 0}},
    };
    for (const auto& args : bad) {
        const json answer = call("place_order", args);
        ASSERT_TRUE(answer.contains("error")) << answer.dump();
        EXPECT_EQ(answer.at("error").get<std::string>().rfind("invalid args `", 0), 0u) << answer.dump();
    }
    const json preview = call("preview_order", {{"symbol", "EURUSD"}});
    EXPECT_EQ(preview.at("error").get<std::string>().rfind("invalid args `slPoints`", 0), 0u) << preview.dump();
    EXPECT_TRUE(recent().empty());
}

}  // namespace
}  // namespace vostrel::app

#else

TEST(OrderProcess, NeedsTheProgramAndTheStandIn) { GTEST_SKIP() << "built without vostrel and vostrel-ea-sim"; }

#endif
