// Finding terminals in Wine prefixes: platform, names, EA version sources,
// running state through the fake /proc, and the setup status built on them.

#include <gtest/gtest.h>

#include "agents/ea_setup/discovery.hpp"
#include "agents/ea_setup/ea_install.hpp"
#include "agents/ea_setup/hosts_entry.hpp"
#include "agents/ea_setup/setup_status.hpp"
#include "agents/ea_setup/tests/fake_wine.hpp"

namespace vostrel::ea_setup {
namespace {

using testing::write_bytes;
namespace fs = std::filesystem;

TEST(Discovery, DescribesEachTerminalOnceFromItsFolders) {
    testing::FakeWine wine;
    const auto both = wine.add_terminal("AAA", Platform::mt5, "Program Files/MetaTrader 5");
    fs::create_directories(both / "MQL4/Experts");
    const auto mt4 = wine.add_terminal("BBB", Platform::mt4, "MT4 Broker");
    write_bytes(mt4 / "origin.txt", " \r\n");
    write_bytes(mt4 / "MQL4/Experts/Corvale.ex4", "x");
    write_bytes(mt4 / "MQL4/Experts/Corvale.version", " 3.05\r\n");
    fs::create_directories(wine.roots() / "not-a-terminal/MQL5");
    write_bytes(wine.roots() / "a-file", "x");
    wine.run_process(42, "C:\\Program Files\\MetaTrader 5\\terminal64.exe");
    write_bytes(both / "MQL5/Logs/20250301.log", "Corvale: WebRequest not allowed\n");

    auto terminals = discover_terminals(wine.env());  // the prefix is listed twice on purpose
    ASSERT_EQ(terminals.size(), 2u);
    std::sort(terminals.begin(), terminals.end(), [](auto& a, auto& b) { return a.data_dir < b.data_dir; });
    const auto& five = terminals[0];
    EXPECT_EQ(five.platform, Platform::mt5);
    EXPECT_EQ(five.install_dir, "C:\\Program Files\\MetaTrader 5");
    EXPECT_EQ(five.name, "MetaTrader 5");
    EXPECT_TRUE(five.running);
    EXPECT_EQ(five.blocked_url, "");
    EXPECT_FALSE(five.ea_installed);
    const auto& four = terminals[1];
    EXPECT_EQ(four.install_dir, std::nullopt);
    EXPECT_EQ(four.name, "BBB");
    EXPECT_FALSE(four.running);
    EXPECT_EQ(four.blocked_url, std::nullopt);
    EXPECT_TRUE(four.ea_compiled && four.ea_installed);
    EXPECT_EQ(four.ea_version, "3.05");
    EXPECT_EQ(terminal_json(four).dump(),
              R"({"data_dir":")" + four.data_dir +
                  R"(","platform":"MT4","running":false,"install_dir":null,"name":"BBB","ea_installed":true,)"
                  R"("ea_compiled":true,"ea_version":"3.05","blocked_url":null,"ea_removed":false})");
}

TEST(Discovery, RunningOnlyForTheSameExecutableInTheSamePrefix) {
    testing::FakeWine wine;
    const auto data = wine.add_terminal("T", Platform::mt5, "Program Files/O'Brien MT5");
    EXPECT_FALSE(terminal_running(wine.env(), data));
    wine.run_process(7, "C:\\Program Files\\Other\\terminal64.exe");
    write_bytes(wine.proc() / "8/cmdline", std::string("C:\\Program Files\\O'Brien MT5\\terminal64.exe\0", 44));
    write_bytes(wine.proc() / "8/environ", std::string("WINEPREFIX=/elsewhere\0", 22));
    EXPECT_FALSE(terminal_running(wine.env(), data));
    wine.run_process(9, "C:\\Program Files\\O'Brien MT5\\terminal64.exe");
    EXPECT_TRUE(terminal_running(wine.env(), data));
    fs::remove(data / "origin.txt");  // no program folder: never running
    EXPECT_FALSE(terminal_running(wine.env(), data));
}

TEST(Discovery, VersionComesFromTheNoteBesideACompiledEaElseFromTheSource) {
    struct Row {
        bool compiled;
        std::optional<std::string> note;
        std::optional<std::string> source;
        std::optional<std::string> version;
    };
    const std::vector<Row> rows{
        {true, "3.05", std::nullopt, "3.05"},
        {false, "3.05", std::nullopt, std::nullopt},
        {true, "  ", "#property version \"2.9\"\n", "2.9"},
        {false, std::nullopt, "//\r\n#property version 3.05\r\n", ""},
        {false, std::nullopt, "#property version \"3.1\n", "3.1"},
        {false, std::nullopt, "#property strict\n", std::nullopt},
    };
    for (const auto& row : rows) {
        testing::FakeWine wine;
        const auto experts = experts_dir(wine.add_terminal("T", Platform::mt4, "MT4"), Platform::mt4);
        if (row.note) write_bytes(experts / "Corvale.version", *row.note);
        if (row.source) write_bytes(experts / "Corvale.mq4", *row.source);
        EXPECT_EQ(installed_ea_version(experts, Platform::mt4, row.compiled), row.version);
    }
}

TEST(Discovery, OriginTextAndPathMapping) {
    testing::FakeWine wine;
    const auto data = wine.add_terminal("T", Platform::mt4, "MT4");
    write_bytes(data / "origin.txt", std::string("\xFF\xFE\x00\xD8", 4));  // unpaired surrogate
    EXPECT_EQ(read_text_file(data / "origin.txt"), std::nullopt);
    EXPECT_EQ(wine_prefix_of(data), wine.prefix());
    EXPECT_EQ(wine_prefix_of(wine.file("elsewhere")), std::nullopt);
    EXPECT_EQ(windows_path_of(wine.prefix(), data / "config/vostrel-app.ini"),
              "C:\\users\\trader\\AppData\\Roaming\\MetaQuotes\\Terminal\\T\\config\\vostrel-app.ini");
    EXPECT_EQ(known_data_dir(wine.env(), (data / "..").string() + "/T"), data);
    EXPECT_EQ(known_data_dir(wine.env(), wine.file("proc").string()), std::nullopt);
}

TEST(HostsFile, EntryCountsOnlyOnA127Line) {
    struct Row {
        std::string hosts;
        bool present;
    };
    const std::vector<Row> rows{
        {"127.0.0.1   localhost\tBRIDGE.Vostrel.internal\n", true},
        {"#127.0.0.1 bridge.vostrel.internal\n", false},
        {"0.0.0.0 bridge.vostrel.internal\n", false},
        {"127.0.0.1 bridge.vostrel.internal # mine\r\n", true},
        {"127.0.0.1 bridge.vostrel.internalx\n", false},
        {"127.0.0.1 bridge.vostrel.internal\xFF\n", false},
    };
    testing::FakeWine wine;
    for (const auto& row : rows) {
        write_bytes(wine.hosts(), row.hosts);
        EXPECT_EQ(hosts_entry_present(wine.hosts(), "bridge.vostrel.internal"), row.present) << row.hosts;
    }
    EXPECT_FALSE(hosts_entry_present(wine.hosts(), ""));
}

TEST(SetupStatus, ForwardFlagsFollowThePorts) {
    testing::FakeWine wine;
    SetupStatusCache cache;
    const auto status = compute_setup_status(wine.env(), {"bridge.vostrel.internal", 8080, 0}, cache);
    EXPECT_FALSE(status.forward_needed || status.forward_ok || status.mt4_running || status.webrequest_blocked);
    EXPECT_TRUE(status.terminals.empty());
    const auto same = compute_setup_status(wine.env(), {"h", 8080, 8080}, cache);
    EXPECT_TRUE(!same.forward_needed && same.forward_ok);
    // Port 1 is not listened on, so the forward check fails.
    const auto other = compute_setup_status(wine.env(), {"h", 1, 8080}, cache);
    EXPECT_TRUE(other.forward_needed && !other.forward_ok);
    EXPECT_EQ(setup_status_json(other)["bundled_ea_version"], "3.05");
    EXPECT_EQ(cache.fresh(Clock::now())->bridge_port, 1);
    EXPECT_FALSE(cache.fresh(Clock::now() + std::chrono::seconds(46)));
    EXPECT_TRUE(cache.fresh(Clock::now() - std::chrono::seconds(100)));
}

TEST(Versions, ComparedNumberByNumber) {
    struct Row {
        std::string a;
        std::string b;
        std::strong_ordering order;
    };
    const std::vector<Row> rows{{"3.5", "3.05", std::strong_ordering::equal},
                                {"3.05.1", "3.05", std::strong_ordering::greater},
                                {"3", "3.05", std::strong_ordering::less},
                                {" 3 . x ", "3.0", std::strong_ordering::equal},
                                {"2.99", "3.05", std::strong_ordering::less}};
    for (const auto& row : rows) EXPECT_EQ(compare_versions(row.a, row.b), row.order) << row.a;
}

}  // namespace
}  // namespace vostrel::ea_setup
