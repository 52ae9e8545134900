// A price download end to end: the real program and the terminal stand-in as
// two processes. The download pages bars from the stand-in into the store
// and reports its progress to the window; a second long tool job asked for
// meanwhile is refused, and one asked for afterwards runs.

#include <gtest/gtest.h>

// The program and the stand-in are named by the build; without them there is nothing to run.
#if defined(VOSTREL_BINARY) && defined(VOSTREL_EA_SIM)

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/tests/trading_process.hpp"

namespace vostrel::app {
namespace {

using namespace page_client;

constexpr std::string_view kBusy = "Another download or backtest is running; wait for it to finish.";

class PriceHistoryProcess : public TradingProcess {
protected:
    void SetUp() override {
        run_ = start_program();
        connect_stand_in(StandIn().chart("EURUSD-H1"));
    }

    std::unique_ptr<Window> open_main() {
        const std::uint16_t port = run_.program->port();
        auto window = std::make_unique<Window>(port, "http://127.0.0.1:" + std::to_string(port));
        window->send({{"secret", run_.secret}});
        EXPECT_EQ(window->receive().at("welcome").at("label"), "main");
        return window;
    }
};

TEST_F(PriceHistoryProcess, DownloadsWithProgressAndRefusesASecondJobMeanwhile) {
    auto window = open_main();
    const json args = {{"symbols", {"eurusd"}}, {"timeframes", {"H1"}}, {"count", 1200}};
    window->send({{"id", 1}, {"cmd", "history_download"}, {"args", args}});
    window->send({{"id", 2}, {"cmd", "history_download"}, {"args", args}});

    std::map<int, json> answers;
    std::vector<json> progress;
    while (answers.size() < 2) {
        const json message = window->receive();
        if (message.contains("event")) {
            if (message.at("event") == "tools-progress") progress.push_back(message.at("payload"));
            continue;
        }
        answers[message.at("id").get<int>()] = message;
    }

    // Whichever claimed the flag first ran; the other was refused at once.
    const bool first_ran = answers[1].contains("result");
    const json& ran = answers[first_ran ? 1 : 2];
    const json& refused = answers[first_ran ? 2 : 1];
    ASSERT_TRUE(ran.contains("result")) << ran.dump() << "\n" << run_.program->output();
    EXPECT_EQ(refused.value("error", ""), kBusy) << refused.dump();

    const json record = ran.at("result").at(0);
    EXPECT_EQ(record.at("symbol"), "EURUSD");
    EXPECT_EQ(record.at("fetched"), 1200) << record.dump();
    EXPECT_EQ(record.at("cached"), 1200);
    EXPECT_EQ(record.at("note"), nullptr);

    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), (json{{"task", "download"}, {"text", "Downloading EURUSD H1 (1 of 1)\u2026"},
                                      {"done", 0}, {"total", 1}}));
    EXPECT_NE(std::find(progress.begin(), progress.end(),
                        json{{"task", "download"}, {"text", "Downloading EURUSD H1: 1000 of 1200 bars"},
                             {"done", 1000}, {"total", 1200}}),
              progress.end());
    EXPECT_EQ(progress.back(), (json{{"task", "download"}, {"text", "Done"}, {"done", 1}, {"total", 1}}));

    const json series = call("history_series");
    ASSERT_EQ(series.size(), 1u) << series.dump();
    EXPECT_EQ(series[0].at("count"), 1200);
    EXPECT_EQ(series[0].at("source"), "MetaTrader");

    // The flag was cleared: the next job starts.
    const json again = call("history_download", {{"symbols", {"EURUSD"}}, {"timeframes", {"D1"}}, {"count", 5}});
    ASSERT_TRUE(again.is_array()) << again.dump();
    EXPECT_EQ(again[0].at("fetched"), 5);
}

}  // namespace
}  // namespace vostrel::app

#else

TEST(PriceHistoryProcess, NeedsTheProgramAndTheStandIn) { GTEST_SKIP() << "built without vostrel and vostrel-ea-sim"; }

#endif
