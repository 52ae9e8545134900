// Orders end to end: the real program and the terminal stand-in as two
// processes. A preview answers from the stand-in's snapshot, an order
// reaches the stand-in and comes back filled, an order refused by the risk
// checks is stored as blocked and never reaches the stand-in, and bad
// arguments are refused without writing anything.

#include <algorithm>
#include <gtest/gtest.h>

// The program and the stand-in are named by the build; without them there is nothing to run.
#if defined(VOSTREL_BINARY) && defined(VOSTREL_EA_SIM)

#include <string>
#include <vector>

#include "app/tests/trading_process.hpp"

namespace vostrel::app {
namespace {

using namespace page_client;

class OrderProcess : public TradingProcess {
protected:
    void SetUp() override {
        run_ = start_program();
        connect_stand_in(StandIn().chart("EURUSD-H1"));
    }

    json recent() { return call("recent_commands", {{"limit", 20}}); }
};

TEST_F(OrderProcess, PreviewThenAnOrderThatFills) {
    const json preview = call("preview_order", {{"symbol", " eurusd"}, {"slPoints", 200}, {"lots", 0.1}});
    ASSERT_FALSE(preview.contains("error")) << preview.dump() << "\n" << run_.program->output();
    EXPECT_EQ(preview.at("symbol"), "EURUSD");
    EXPECT_EQ(preview.at("side"), "BUY");
    EXPECT_GT(preview.at("equity").get<double>(), 0.0);

    const json filled = call("place_order", {{"side", "BUY"}, {"symbol", "EURUSD"}, {"lots", 0.1},
                                             {"slPoints", 200}, {"tpPoints", 400}});
    ASSERT_EQ(filled.value("status", ""), "ok") << filled.dump() << "\n" << run_.program->output();
    EXPECT_FALSE(filled.at("fields").value("TICKET", "").empty()) << filled.dump();
    EXPECT_NE(sim_->output().find("ran BUY 0.10 EURUSD"), std::string::npos) << sim_->output();
    const json rows = recent();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].at("id"), filled.at("req_id")) << rows.dump();

    const json positions = call("get_positions");
    ASSERT_EQ(positions.value("status", ""), "ok") << positions.dump();
    const auto& listed = positions.at("records");
    const std::string ticket = filled.at("fields").value("TICKET", "");
    EXPECT_TRUE(std::ranges::any_of(listed, [&](const json& row) { return row.value("TICKET", "") == ticket; }))
        << positions.dump();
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
