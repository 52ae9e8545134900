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

#include "app/tests/ea_sim_process.hpp"
#include "app/tests/program_process.hpp"
#include "core/tests/child_process.hpp"

namespace vostrel::app {
namespace {

using namespace page_client;
using vostrel::testing::TempFolder;

constexpr std::string_view kBusy = "Another download or backtest is running; wait for it to finish.";

class PriceHistoryProcess : public ::testing::Test {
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

    json call(std::string_view command, json args = json::object()) {
        return json::parse(ipc(program_->port(), command, secret_, args.dump()).body());
    }

    std::unique_ptr<Window> open_main() {
        auto window =
            std::make_unique<Window>(program_->port(), "http://127.0.0.1:" + std::to_string(program_->port()));
        window->send({{"secret", secret_}});
        EXPECT_EQ(window->receive().at("welcome").at("label"), "main");
        return window;
    }

    TempFolder data_;
    std::unique_ptr<Program> program_;
    std::string secret_;
    std::unique_ptr<EaSim> sim_;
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
    ASSERT_TRUE(ran.contains("result")) << ran.dump() << "\n" << program_->output();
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
