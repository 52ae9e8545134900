// The broker symbol catalogue end to end: the real program asks the terminal
// stand-in for its symbol list through the engine and answers the page with
// every symbol labelled.

#include <gtest/gtest.h>

// The program and the stand-in are named by the build; without them there is nothing to run.
#if defined(VOSTREL_BINARY) && defined(VOSTREL_EA_SIM)

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/tests/trading_process.hpp"

namespace vostrel::app {
namespace {

using namespace page_client;

class SymbolsProcess : public TradingProcess {
protected:
    void SetUp() override { run_ = start_program(); }
};

TEST_F(SymbolsProcess, WithoutATerminalTheCatalogueIsRefused) {
    const json answer = call("broker_symbols");
    EXPECT_EQ(answer.value("error", ""),
              "MetaTrader is not connected. Start MetaTrader with the Corvale EA on a chart, then try again.")
        << answer.dump();
}

TEST_F(SymbolsProcess, TheStandInsSymbolsComeBackSortedAndLabelled) {
    connect_stand_in(StandIn().chart("EURUSD-H1"));
    const json answer = call("broker_symbols");
    ASSERT_TRUE(answer.contains("symbols")) << answer.dump() << "\n" << run_.program->output();
    EXPECT_GT(answer.at("at_ms").get<std::int64_t>(), 0);

    std::vector<std::string> names;
    std::map<std::string, json> by_name;
    for (const auto& row : answer.at("symbols")) {
        names.push_back(row.at("symbol"));
        by_name[row.at("symbol")] = row;
    }
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << answer.dump();
    ASSERT_TRUE(by_name.contains("EURUSD") && by_name.contains("XAUUSD") && by_name.contains("US500"))
        << answer.dump();

    const json& pair = by_name["EURUSD"];
    EXPECT_EQ(pair.at("group"), "Forex › Majors");
    EXPECT_EQ(pair.at("category"), "Forex");
    EXPECT_EQ(pair.at("trade"), "full");
    EXPECT_EQ(pair.at("digits"), 5);
    EXPECT_EQ(pair.at("in_market_watch"), true);
    EXPECT_EQ(by_name["XAUUSD"].at("category"), "Metals");
    EXPECT_EQ(by_name["XAUUSD"].at("explain").get<std::string>().rfind("Gold priced in US dollars.", 0), 0u);
    EXPECT_EQ(by_name["US500"].at("category"), "Indices");
}

}  // namespace
}  // namespace vostrel::app

#else

TEST(SymbolsProcess, NeedsTheProgramAndTheStandIn) { GTEST_SKIP() << "built without vostrel and vostrel-ea-sim"; }

#endif
