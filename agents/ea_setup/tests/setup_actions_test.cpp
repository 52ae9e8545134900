// The setup's actions against a fake prefix: installing the EA, the preset
// and start-up file bytes, the hosts entry through pkexec, closing and
// starting a terminal, one-click connect and the update pass.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "agents/ea_setup/ea_install.hpp"
#include "agents/ea_setup/ea_preset.hpp"
#include "agents/ea_setup/hosts_entry.hpp"
#include "agents/ea_setup/one_click.hpp"
#include "agents/ea_setup/terminal_control.hpp"
#include "agents/ea_setup/tests/fake_wine.hpp"

namespace vostrel::ea_setup {
namespace {

using testing::read_bytes;
using testing::write_bytes;
namespace fs = std::filesystem;

constexpr const char* kMt5Exe = "C:\\Program Files\\MetaTrader 5\\terminal64.exe";

std::vector<std::string> step_names(const OneClickResult& result) {
    std::vector<std::string> names;
    for (const auto& step : result.steps) names.push_back(step.name);
    return names;
}

TEST(InstallEa, WritesThePayloadAndVersionAndRemovesTheSource) {
    testing::FakeWine wine;
    const auto data = wine.add_terminal("T", Platform::mt5, "MT5");
    fs::create_directories(data / "MQL4/Experts");
    const auto experts = experts_dir(data, Platform::mt5);
    for (const char* name : {"Corvale.mq5", "Corvale.mq5.bak", "Corvale-compile.log"}) write_bytes(experts / name, "x");

    const auto note = install_ea_files(wine.env(), data);
    ASSERT_TRUE(note) << note.error().message;
    EXPECT_TRUE(note->starts_with("Installed v3.05. If Corvale is already on a chart"));
    EXPECT_EQ(read_bytes(experts / "Corvale.ex5"), "EX5-PAYLOAD");
    EXPECT_EQ(read_bytes(experts / "Corvale.version"), "3.05");
    EXPECT_FALSE(fs::exists(experts / "Corvale.mq5") || fs::exists(experts / "Corvale.mq5.bak") ||
                 fs::exists(experts / "Corvale-compile.log"));
    EXPECT_FALSE(fs::exists(data / "MQL4/Experts/Corvale.ex4"));
    EXPECT_TRUE(install_ea_files(wine.env(), data));  // again, with nothing to remove
}

TEST(InstallEa, RefusesWithoutTouchingAnything) {
    testing::FakeWine wine;
    const auto data = wine.add_terminal("T", Platform::mt4, "MT4");
    const auto experts = experts_dir(data, Platform::mt4);
    write_bytes(experts / "Corvale.mq4", "src");

    EXPECT_EQ(install_ea_files(wine.env(), wine.roots()).error().message,
              "not a MetaTrader data folder (no MQL4 or MQL5 inside)");
    fs::remove(wine.payload() / "Corvale.ex4");
    EXPECT_TRUE(install_ea_files(wine.env(), data).error().message.starts_with(
        "the compiled Corvale EA for MT4 is not part of this installation"));
    write_bytes(wine.payload() / "Corvale.ex4", "EX4");
    fs::create_directories(experts / "Corvale.ex4/inside");  // cannot be replaced by a file
    const auto failed = install_ea_files(wine.env(), data);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().message.starts_with("could not write the EA: ")) << failed.error().message;
    EXPECT_EQ(read_bytes(experts / "Corvale.mq4"), "src");
    EXPECT_FALSE(fs::exists(experts / "Corvale.version"));
}

TEST(Preset, BytesPerPlatformAndKeyFileMode) {
    EXPECT_EQ(bridge_address("h", 80), "http://h");
    EXPECT_EQ(bridge_address("h", 8080), "http://h:8080");
    EXPECT_EQ(chart_symbol({}), "EURUSD");
    testing::FakeWine wine;
    const auto mt4 = wine.add_terminal("A", Platform::mt4, "MT4");
    ASSERT_TRUE(write_bridge_ea_files(mt4, Platform::mt4, "http://h", "k€y", "GBPUSD"));
    EXPECT_EQ(read_bytes(preset_path(mt4, Platform::mt4)), "ApiBaseUrl=http://h\r\nApiKey=k€y\r\nPollSeconds=1\r\n");
    EXPECT_EQ(read_bytes(startup_path(mt4)),
              "; Written by Kestrow Vostrel: opens a chart with Corvale attached.\r\nExpertsEnable=true\r\n"
              "ExpertsTrades=true\r\nExpertsDllImport=false\r\nSymbol=GBPUSD\r\nPeriod=H1\r\nExpert=Corvale\r\n"
              "ExpertParameters=Corvale.set\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(preset_path(mt4, Platform::mt4).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const auto mt5 = wine.add_terminal("B", Platform::mt5, "MT5");
    const auto note = write_bridge_ea_files(mt5, Platform::mt5, "http://h:81", "key", "EURUSD");
    EXPECT_EQ(note, "address and key written for the EA; it opens on a EURUSD H1 chart");
    const std::string ini = read_bytes(startup_path(mt5));
    EXPECT_EQ(ini, testing::utf16_with_bom(startup_text(Platform::mt5, "EURUSD")));
    EXPECT_TRUE(startup_text(Platform::mt5, "X").ends_with("Symbol=X\r\nPeriod=H1\r\n"));
    EXPECT_TRUE(write_bridge_ea_files(mt5, Platform::mt5, "http://h:81", "key", "EURUSD"));
    EXPECT_EQ(read_bytes(startup_path(mt5)), ini);

    write_bytes(startup_path(mt4), "old");
    fs::remove_all(mt4 / "config");
    write_bytes(mt4 / "config", "a file where the folder belongs");
    EXPECT_FALSE(write_bridge_ea_files(mt4, Platform::mt4, "http://new", "k", "S"));
    EXPECT_TRUE(read_bytes(preset_path(mt4, Platform::mt4)).starts_with("ApiBaseUrl=http://new\r\n"));
}

TEST(HostsEntry, AppendsThroughPkexecOrGivesTheLine) {
    testing::FakeWine wine;
    const auto env = wine.env();
    EXPECT_EQ(write_hosts_entry(env, "bad host", 80, 80).error().message, "invalid host name");
    EXPECT_EQ(write_hosts_entry(env, "bridge_x", 80, 80).error().message, "invalid host name");
    EXPECT_FALSE(fs::exists(wine.file("pkexec.args")));

    EXPECT_EQ(write_hosts_entry(env, "bridge.local", 80, 80), "added");
    EXPECT_EQ(read_bytes(wine.hosts()), "127.0.0.1 localhost\n\n127.0.0.1 bridge.local\n");
    EXPECT_EQ(read_bytes(wine.file("pkexec.args")), "/usr/bin/tee -a " + wine.hosts().string() + "\n");
    EXPECT_EQ(write_hosts_entry(env, "bridge.local", 80, 80), "already set");

    write_bytes(wine.file("refuse"), "");
    EXPECT_EQ(write_hosts_entry(env, "other.local", 80, 80).error().message,
              "The hosts file was not changed (cancelled?). Add this line manually to " + wine.hosts().string() +
                  ": 127.0.0.1 other.local");
    auto missing = env;
    missing.pkexec = (wine.tools() / "no-such-program").string();
    EXPECT_TRUE(write_hosts_entry(missing, "other.local", 80, 80).error().message.ends_with(
        "Add this line manually to " + wine.hosts().string() + ": 127.0.0.1 other.local"));
}

TEST(TerminalControl, StartsUnderWineWithTheStartupFile) {
    struct Row {
        Platform platform;
        std::string expected_arg;
    };
    const std::vector<Row> rows{{Platform::mt5, "/config:C:\\users\\trader\\AppData\\Roaming\\MetaQuotes\\Terminal\\T\\x.ini"},
                                {Platform::mt4, "C:\\users\\trader\\AppData\\Roaming\\MetaQuotes\\Terminal\\T\\x.ini"}};
    for (const auto& row : rows) {
        testing::FakeWine wine;
        const auto data = wine.add_terminal("T", row.platform, "MT");
        ASSERT_TRUE(start_terminal(wine.env(), data, row.platform, data / "x.ini"));
        ASSERT_TRUE(testing::appears(wine.file("wine.args")));
        const fs::path program = wine.prefix() / "drive_c/MT";
        EXPECT_EQ(read_bytes(wine.file("wine.args")),
                  wine.prefix().string() + "\n" + program.string() + "\n" +
                      (wine.prefix() / "dosdevices/c:/MT" / terminal_exe_name(row.platform)).string() + "\n" + row.expected_arg + "\n");
    }
    testing::FakeWine wine;
    const auto lost = wine.add_terminal("L", Platform::mt5, "Gone");
    fs::remove_all(wine.prefix() / "drive_c/Gone");
    EXPECT_EQ(start_terminal(wine.env(), lost, Platform::mt5, std::nullopt).error().message,
              "terminal64.exe was not found next to this MetaTrader's data");
}

TEST(TerminalControl, ClosesThroughItsWindowsAndWaits) {
    testing::FakeWine wine;
    const auto data = wine.add_terminal("T", Platform::mt5, "Program Files/MetaTrader 5");
    EXPECT_TRUE(close_terminal(wine.env(), data));  // not running: at once
    wine.run_process(50, kMt5Exe);
    wine.add_window("0x0a", 50);
    wine.add_window("0x0b", 51);
    ASSERT_TRUE(close_terminal(wine.env(), data));
    EXPECT_EQ(read_bytes(wine.file("wmctrl.args")), "-l -p\n-i -c 0x0a\n");

    wine.run_process(50, kMt5Exe);
    write_bytes(wine.file("stubborn"), "");
    int waits = 0;
    auto env = wine.env();
    env.pause = [&](std::chrono::milliseconds) { ++waits; };
    EXPECT_EQ(close_terminal(env, data).error().message,
              "MetaTrader did not close; close it yourself and press Connect again");
    EXPECT_EQ(waits, 60);
}

TEST(TerminalControl, BringsForwardOrStarts) {
    testing::FakeWine wine;
    EXPECT_EQ(bring_terminal_forward(wine.env()).error().message,
              "I couldn't find MetaTrader on this computer. Settings → Connect shows how to install it.");
    wine.add_terminal("T", Platform::mt5, "Program Files/MetaTrader 5");
    EXPECT_EQ(bring_terminal_forward(wine.env()), "Starting MetaTrader 5. It takes a few seconds.");
    EXPECT_TRUE(testing::appears(wine.file("wine.args")));
    wine.run_process(60, kMt5Exe);
    EXPECT_EQ(bring_terminal_forward(wine.env()), "MetaTrader 5 is already running.");
    wine.add_window("0x0c", 60);
    EXPECT_EQ(bring_terminal_forward(wine.env()), "Brought MetaTrader 5 to the front.");
    EXPECT_TRUE(read_bytes(wine.file("wmctrl.args")).ends_with("-i -a 0x0c\n"));
}

class OneClick : public ::testing::Test {
protected:
    ConnectInputs inputs{"bridge.local", 8080, 8080, "secret", {}};
    testing::FakeWine wine;
    fs::path data = wine.add_terminal("T", Platform::mt5, "Program Files/MetaTrader 5");
};

TEST_F(OneClick, StepsFollowTheTerminalState) {
    const std::string start = "Start MetaTrader with the EA attached";
    EXPECT_EQ(connect_one_click(wine.env(), inputs, wine.roots(), false).error().message,
              "not a MetaTrader data folder (no MQL4 or MQL5 inside)");

    auto idle = connect_one_click(wine.env(), inputs, data, false);
    ASSERT_TRUE(idle);
    EXPECT_EQ(step_names(*idle), (std::vector<std::string>{"Let MetaTrader find the app", "Install the Corvale EA",
                                                           "Fill in the EA's settings", start}));
    EXPECT_TRUE(idle->launched);
    EXPECT_EQ(idle->steps[0].note, "added");
    EXPECT_EQ(idle->steps[2].note, "address and key written for the EA; it opens on a EURUSD H1 chart");
    EXPECT_TRUE(read_bytes(preset_path(data, Platform::mt5)) ==
                testing::utf16_with_bom("ApiBaseUrl=http://bridge.local:8080\r\nApiKey=secret\r\nPollSeconds=1\r\n"));

    wine.run_process(70, kMt5Exe);
    wine.add_window("0x0d", 70);
    auto open = connect_one_click(wine.env(), inputs, data, false);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->steps.back().note, "MetaTrader is open: it must be restarted to attach the EA");
    EXPECT_TRUE(open->needs_restart && !open->launched && !open->steps.back().ok);
    EXPECT_EQ(open->steps[0].note, "already set");

    auto restarted = connect_one_click(wine.env(), inputs, data, true);
    ASSERT_TRUE(restarted);
    EXPECT_EQ(step_names(*restarted)[3], "Close MetaTrader");
    EXPECT_EQ(restarted->steps[3].note, "closed");
    EXPECT_EQ(restarted->steps.size(), 5u);
    EXPECT_TRUE(restarted->launched);
    EXPECT_EQ(one_click_json(*restarted).begin().key(), "steps");
}

TEST_F(OneClick, AFailedStepEndsTheSequence) {
    write_bytes(wine.file("refuse"), "");
    auto refused = connect_one_click(wine.env(), inputs, data, true);
    ASSERT_TRUE(refused);
    ASSERT_EQ(refused->steps.size(), 1u);
    EXPECT_FALSE(refused->steps[0].ok || refused->launched || refused->needs_restart);
    EXPECT_FALSE(fs::exists(experts_dir(data, Platform::mt5) / "Corvale.ex5"));

    fs::remove(wine.file("refuse"));
    wine.run_process(80, kMt5Exe);
    write_bytes(wine.file("stubborn"), "");
    wine.add_window("0x0e", 80);
    auto stuck = connect_one_click(wine.env(), inputs, data, true);
    ASSERT_TRUE(stuck);
    ASSERT_EQ(stuck->steps.size(), 4u);
    EXPECT_EQ(stuck->steps[3].note, "MetaTrader did not close; close it yourself and press Connect again");
    EXPECT_FALSE(fs::exists(wine.file("wine.args")));
}

TEST(UpdateEas, ActsOnlyOnOldOrUncompiledInstalls) {
    testing::FakeWine wine;
    const auto current = wine.add_terminal("A", Platform::mt5, "Program Files/MetaTrader 5");
    ASSERT_TRUE(install_ea_files(wine.env(), current));
    const auto old = wine.add_terminal("B", Platform::mt4, "MT4");
    write_bytes(experts_dir(old, Platform::mt4) / "Corvale.mq4", "#property version \"2.10\"\n");
    wine.add_terminal("C", Platform::mt4, "MT4c");  // no EA: left alone

    EXPECT_TRUE(update_eas(wine.env(), true, true).size() == 1);  // the current one is not running
    wine.run_process(90, kMt5Exe);
    wine.add_window("0x0f", 90);
    EXPECT_TRUE(update_eas(wine.env(), true, false).empty());  // B is current now
    const auto reload = update_eas(wine.env(), true, true);
    ASSERT_EQ(reload.size(), 1u);
    EXPECT_EQ(reload[0].note, "Restarted MetaTrader so the chart runs v3.05.");
    EXPECT_TRUE(reload[0].restarted && reload[0].ok);

    fs::remove(experts_dir(current, Platform::mt5) / "Corvale.ex5");
    write_bytes(experts_dir(current, Platform::mt5) / "Corvale.mq5", "#property version \"3.05\"\n");
    wine.run_process(90, kMt5Exe);
    const auto rows = update_eas(wine.env(), false, false);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].ok && rows[0].needs_restart && !rows[0].restarted);
    EXPECT_EQ(update_row_json(rows[0])["platform"], "MT5");
}

}  // namespace
}  // namespace vostrel::ea_setup
