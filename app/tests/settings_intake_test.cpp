// The start-up's settings step: what it hands on, and the text that stops
// the start when the settings file cannot be written.

#include "app/settings_intake.hpp"

#include <gtest/gtest.h>

#include "agents/secrets/memory_entries.hpp"
#include "agents/settings/settings_save.hpp"
#include "core/tests/child_process.hpp"
#include "core/durable_file.hpp"
#include "core/fault_points.hpp"
#include "core/log.hpp"
#include "core/tests/log_capture.hpp"

namespace vostrel::app {
namespace {

using vostrel::testing::TempFolder;

TEST(SettingsIntake, HandsOnTheLoadedSettingsAndTheNotice) {
    TempFolder data;
    const auto store = secrets::make_memory_secret_store();
    vostrel::testing::write_text(data.path() / "settings.json", R"({"magic": 12, "limits": 1})");
    const auto taken = take_in_settings(data.path(), store, 1767323045000);
    ASSERT_TRUE(taken.has_value()) << taken.error().message;
    EXPECT_EQ(taken->settings.magic, 12);
    EXPECT_TRUE(taken->settings.limits.trading_halted);
    ASSERT_TRUE(taken->reset.has_value());
    EXPECT_EQ(taken->reset->recovered, 1u);
    EXPECT_EQ(settings::settings_from_text(vostrel::testing::read_text(data.path() / "settings.json"))->magic, 12);
}

TEST(SettingsIntake, AFileThatCannotBeWrittenStopsTheStartWithWhatToDo) {
    TempFolder data;
    const auto store = secrets::make_memory_secret_store();
    const vostrel::testing::ScopedLogCapture capture;
    faults::ScopedArm fault(file::fault_before_temp_write);
    const auto taken = take_in_settings(data.path(), store, 1767323045000);

    ASSERT_FALSE(taken.has_value());
    const std::string expected = settings_write_failure(
        data.path(), "The fault point durable.before_temp_write is armed, so this step failed on purpose.");
    EXPECT_EQ(taken.error().message, expected);
    const auto records = capture->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, log::Level::error);
    EXPECT_EQ(records[0].target, "vostrel_desktop_lib");
    EXPECT_EQ(records[0].message, expected);
}

TEST(SettingsIntake, TheFailureTextNamesTheFolderAndTheSystemError) {
    EXPECT_EQ(settings_write_failure("/home/t/.local/share/com.vostrel.desktop",
                                     "No space left on device (os error 28)"),
              "The settings file couldn't be written in /home/t/.local/share/com.vostrel.desktop: No space left on "
              "device (os error 28).\n\nCheck that the disk has free space and that this folder can be written, then "
              "start the app again. Nothing was sent to MetaTrader.");
}

}  // namespace
}  // namespace vostrel::app
