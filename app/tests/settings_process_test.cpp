// The settings step of the real program: an unreadable file halts new
// orders, is set aside and reported, and the halt survives a killed run.

#include <signal.h>

#include <gtest/gtest.h>

#include "app/tests/program_process.hpp"
#include "core/tests/child_process.hpp"

namespace vostrel::app {
namespace {

using namespace page_client;
using vostrel::testing::read_text;
using vostrel::testing::TempFolder;
using vostrel::testing::write_text;

class SettingsProcess : public ::testing::Test {
protected:
    fs::path settings_file() const { return data.path() / "settings.json"; }

    std::unique_ptr<Program> start() { return start_serving(data.path(), environment); }

    std::vector<fs::path> backups() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(data.path())) {
            if (entry.path().filename().string().starts_with("settings.corrupt-")) found.push_back(entry.path());
        }
        return found;
    }

    TempFolder data;
    std::vector<std::string> environment = {"VOSTREL_SECRET_BACKEND=file"};
};

TEST_F(SettingsProcess, AnUnreadableFileHaltsNewOrdersAndTheHaltSurvivesAKilledRun) {
    const std::string broken = R"({"magic": 7, "limits": {"max_lots": "lots"}, "api_key": "older-key"})";
    write_text(settings_file(), broken);
    {
        auto run = start();
        EXPECT_NE(run->output().find("settings.json couldn't be read (invalid type: string \"lots\", expected f64"),
                  std::string::npos)
            << run->output();
        EXPECT_NE(run->output().find("2 setting(s) recovered"), std::string::npos) << run->output();
        EXPECT_NE(run->output().find("new orders are halted until the risk limits are checked"), std::string::npos);
        // The page hears of it once.
        const std::string code = json::parse(read_text(runtime_file(data.path()))).at("main_code");
        const std::string secret = secret_for(run->port(), code);
        const json notice = json::parse(ipc(run->port(), "settings_reset_notice", secret).body());
        EXPECT_EQ(notice.at("halted"), true) << notice;
        EXPECT_EQ(notice.at("shown"), true);
        EXPECT_EQ(notice.at("recovered"), 2);
        EXPECT_TRUE(json::parse(ipc(run->port(), "settings_reset_notice", secret).body()).is_null());
        run->signal(SIGKILL);
        EXPECT_EQ(run->wait_for_exit(), -SIGKILL);
    }
    ASSERT_EQ(backups().size(), 1u);
    EXPECT_EQ(read_text(backups()[0]), broken);
    const json saved = json::parse(read_text(settings_file()));
    EXPECT_EQ(saved.at("magic"), 7);
    EXPECT_EQ(saved.at("limits").at("trading_halted"), true);
    EXPECT_FALSE(saved.contains("api_key")) << "the bridge key went to the secret store";

    auto next = start();
    EXPECT_EQ(next->output().find("couldn't be read"), std::string::npos) << next->output();
    EXPECT_EQ(json::parse(read_text(settings_file())).at("limits").at("trading_halted"), true);
    EXPECT_EQ(backups().size(), 1u);
    next->signal(SIGTERM);
    EXPECT_EQ(next->wait_for_exit(), 0) << next->output();
}

TEST_F(SettingsProcess, ASettingsFileThatCannotBeWrittenEndsTheStartWithStatus101) {
    environment.push_back("VOSTREL_FAULT_POINTS=durable.before_temp_write");
    Program run(data.path(), free_port(), environment);
    EXPECT_EQ(run.wait_for_exit(), 101) << run.output();
    EXPECT_NE(run.output().find("The settings file couldn't be written in " + data.path().string() + ": "),
              std::string::npos)
        << run.output();
    EXPECT_NE(run.output().find("Nothing was sent to MetaTrader."), std::string::npos);
    EXPECT_FALSE(fs::exists(settings_file()));
}

}  // namespace
}  // namespace vostrel::app
