// Start at login as an XDG autostart entry, written and removed in a
// temporary configuration folder.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/autostart.hpp"
#include "core/tests/child_process.hpp"

namespace vostrel::app {
namespace {

namespace fs = std::filesystem;
using vostrel::testing::read_text;
using vostrel::testing::TempFolder;

TEST(AutostartEntry, PathHonoursXdgConfigHomeThenHome) {
    struct Row {
        const char* xdg;
        const char* home;
        std::optional<std::string> expected;
    };
    const std::vector<Row> rows{
        {"/cfg", "/home/t", "/cfg/autostart/vostrel.desktop"},
        {nullptr, "/home/t", "/home/t/.config/autostart/vostrel.desktop"},
        {"", "/home/t", "/home/t/.config/autostart/vostrel.desktop"},
        {"relative/cfg", "/home/t", "/home/t/.config/autostart/vostrel.desktop"},
        {nullptr, nullptr, std::nullopt},
        {"relative", "also-relative", std::nullopt},
    };
    for (const auto& row : rows) {
        const auto path = autostart_entry_path(row.xdg, row.home);
        const std::string name = std::string(row.xdg ? row.xdg : "(unset)") + " / " + (row.home ? row.home : "(unset)");
        if (row.expected) {
            ASSERT_TRUE(path.has_value()) << name;
            EXPECT_EQ(path->string(), *row.expected) << name;
        } else {
            ASSERT_FALSE(path.has_value()) << name;
            EXPECT_EQ(path.error().message, "neither XDG_CONFIG_HOME nor HOME names a folder for the autostart entry");
        }
    }
}

TEST(AutostartEntry, ExecLineQuotesWhatTheFormatReserves) {
    struct Row {
        std::string program;
        std::string exec;
    };
    const std::vector<Row> rows{
        {"/usr/bin/vostrel", "Exec=/usr/bin/vostrel --minimized"},
        {"/opt/My Apps/vostrel", R"(Exec="/opt/My Apps/vostrel" --minimized)"},
        {"/opt/a$b/vostrel", R"(Exec="/opt/a\\$b/vostrel" --minimized)"},
        {R"(/opt/a\b/vostrel)", R"(Exec="/opt/a\\\\b/vostrel" --minimized)"},
        {"/opt/100%/vostrel", "Exec=/opt/100%%/vostrel --minimized"},
        {R"(/opt/say "hi"/v)", R"(Exec="/opt/say \\"hi\\"/v" --minimized)"},
    };
    for (const auto& row : rows) {
        const auto text = autostart_entry_text(row.program);
        ASSERT_TRUE(text.has_value()) << row.program;
        EXPECT_NE(text->find("\n" + row.exec + "\n"), std::string::npos) << *text;
        EXPECT_TRUE(text->starts_with("[Desktop Entry]\nType=Application\n")) << *text;
    }
    const auto broken = autostart_entry_text("/opt/line\nbreak/vostrel");
    ASSERT_FALSE(broken.has_value());
    EXPECT_EQ(broken.error().message,
              "the program's path holds a control character, so it can't stand in an autostart entry");
}

TEST(XdgAutostart, EnableWritesTheEntryAndDisableRemovesIt) {
    TempFolder config;
    const fs::path entry = config.path() / "autostart" / "vostrel.desktop";
    XdgAutostart autostart(entry, "/usr/bin/vostrel");

    EXPECT_EQ(autostart.is_enabled(), false);
    ASSERT_TRUE(autostart.enable().has_value());
    EXPECT_EQ(autostart.is_enabled(), true);
    EXPECT_EQ(read_text(entry),
              "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Kestrow Vostrel\n"
              "Exec=/usr/bin/vostrel --minimized\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    struct stat info{};
    ASSERT_EQ(::stat(entry.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_TRUE(autostart.enable().has_value()) << "enabling twice is fine";

    ASSERT_TRUE(autostart.disable().has_value());
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(autostart.is_enabled(), false);
    EXPECT_TRUE(autostart.disable().has_value()) << "disabling twice is fine";
}

TEST(XdgAutostart, NoPlaceForTheEntryFailsEveryOperationWithItsReason) {
    XdgAutostart autostart(fail("neither XDG_CONFIG_HOME nor HOME names a folder for the autostart entry"),
                           "/usr/bin/vostrel");
    for (const auto& result : {autostart.enable(), autostart.disable()}) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().message, "neither XDG_CONFIG_HOME nor HOME names a folder for the autostart entry");
    }
    EXPECT_FALSE(autostart.is_enabled().has_value());
}

TEST(XdgAutostart, ForThisProgramUsesTheEnvironmentAndThisExecutable) {
    TempFolder config;
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    auto autostart = XdgAutostart::for_this_program();
    if (saved) {
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }

    ASSERT_TRUE(autostart->enable().has_value());
    const std::string text = read_text(config.path() / "autostart" / "vostrel.desktop");
    EXPECT_NE(text.find("Exec=" + fs::read_symlink("/proc/self/exe").string() + " --minimized\n"), std::string::npos)
        << text;
}

}  // namespace
}  // namespace vostrel::app
