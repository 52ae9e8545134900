// The "prefs" commands: start at login switched to what the trader asked,
// the watchdog bounds, the one-time notice flag, and a settings save that
// fails never leaving start at login switched behind the trader's back.

#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/background_prefs.hpp"
#include "app/command_executor.hpp"
#include "core/tests/child_process.hpp"

namespace vostrel::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vostrel::testing::read_text;
using vostrel::testing::TempFolder;
using vostrel::testing::write_text;

// A facility whose answers and failures the test sets.
class FakeStartAtLogin : public StartAtLogin {
public:
    std::optional<bool> on = false;  // nullopt: asking fails
    bool enable_fails = false;
    bool disable_fails = false;
    mutable std::vector<std::string> calls;

    Result<bool> is_enabled() const override {
        if (!on) return fail("the entry can't be read");
        return *on;
    }
    Result<void> enable() override {
        calls.push_back("enable");
        if (enable_fails) return fail("disk full");
        on = true;
        return {};
    }
    Result<void> disable() override {
        calls.push_back("disable");
        if (disable_fails) return fail("read-only folder");
        on = false;
        return {};
    }
};

std::string text(const Result<void>& result) { return result ? "ok" : result.error().message; }

class BackgroundPrefs : public ::testing::Test {
protected:
    settings::AppPrefs stored() { return settings::lock_settings(cell)->prefs; }
    json saved_prefs() { return json::parse(read_text(data.path() / "settings.json")).at("prefs"); }

    TempFolder data;
    settings::SettingsCell cell = settings::make_settings_cell(settings::default_settings());
};

TEST_F(BackgroundPrefs, StartAtLoginFollowsTheRequestAndFailuresChangeNothing) {
    struct Row {
        std::string name;
        std::optional<bool> facility;
        bool enable_fails, disable_fails, requested;
        std::string answer;
        std::vector<std::string> calls;
    };
    const std::vector<Row> rows{
        {"off, asked on", false, false, false, true, "ok", {"enable"}},
        {"on, asked off", true, false, false, false, "ok", {"disable"}},
        {"on, asked on", true, false, false, true, "ok", {}},
        {"unreadable, asked on", std::nullopt, false, false, true, "ok", {"enable"}},
        {"unreadable, asked off", std::nullopt, false, false, false, "ok", {}},
        {"enable fails", false, true, false, true, "could not enable start at login: disk full", {"enable"}},
        {"disable fails", true, false, true, false, "could not disable start at login: read-only folder",
         {"disable"}},
    };
    for (const auto& row : rows) {
        settings::lock_settings(cell)->prefs = settings::AppPrefs{};
        fs::remove(data.path() / "settings.json");
        FakeStartAtLogin facility;
        facility.on = row.facility;
        facility.enable_fails = row.enable_fails;
        facility.disable_fails = row.disable_fails;
        settings::AppPrefs asked;
        asked.launch_at_login = row.requested;
        asked.paper_book = false;

        EXPECT_EQ(text(set_app_prefs(cell, data.path(), facility, asked)), row.answer) << row.name;
        EXPECT_EQ(facility.calls, row.calls) << row.name;
        if (row.answer == "ok") {
            EXPECT_EQ(stored(), asked) << row.name;
            EXPECT_EQ(saved_prefs().at("launch_at_login"), row.requested) << row.name;
        } else {
            EXPECT_EQ(stored(), settings::AppPrefs{}) << row.name;
            EXPECT_FALSE(fs::exists(data.path() / "settings.json")) << row.name;
        }
    }
}

TEST_F(BackgroundPrefs, WatchdogBoundsAreCheckedBeforeAnythingIsTouched) {
    struct Row {
        std::uint32_t hours, failures, minutes;
        bool accepted;
    };
    const std::vector<Row> rows{{72, 20, 1440, true}, {0, 0, 0, true},   {73, 3, 15, false},
                                {3, 21, 15, false},   {3, 3, 1441, false}};
    for (const auto& row : rows) {
        FakeStartAtLogin facility;
        settings::AppPrefs asked;
        asked.launch_at_login = true;
        asked.watchdog_no_eval_hours = row.hours;
        asked.watchdog_lead_failures = row.failures;
        asked.watchdog_mt_offline_minutes = row.minutes;
        const auto before = stored();
        const auto answer = set_app_prefs(cell, data.path(), facility, asked);
        const std::string name = std::to_string(row.hours) + "/" + std::to_string(row.failures) + "/" +
                                 std::to_string(row.minutes);
        if (row.accepted) {
            EXPECT_EQ(text(answer), "ok") << name;
            EXPECT_EQ(stored(), asked) << name;
        } else {
            EXPECT_EQ(text(answer), "the watchdog waits 0-72 hours, 0-20 failures and 0-1440 minutes") << name;
            EXPECT_TRUE(facility.calls.empty()) << name;
            EXPECT_EQ(stored(), before) << name;
        }
    }
}

TEST_F(BackgroundPrefs, AnEmptyObjectStoresTheDefaultsButNeverTheNoticeFlag) {
    {
        auto guard = settings::lock_settings(cell);
        guard->prefs.background_notice_shown = true;
        guard->prefs.run_in_background = false;
        guard->prefs.launch_at_login = true;
    }
    FakeStartAtLogin facility;
    facility.on = true;
    const auto asked = read_app_prefs_argument("set_app_prefs", json{{"prefs", json::object()}});
    ASSERT_TRUE(asked.has_value());
    ASSERT_EQ(text(set_app_prefs(cell, data.path(), facility, *asked)), "ok");

    settings::AppPrefs expected;
    expected.background_notice_shown = true;
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(facility.calls, std::vector<std::string>{"disable"});
    EXPECT_EQ(saved_prefs().at("background_notice_shown"), true);

    const auto again = read_app_prefs_argument(
        "set_app_prefs", json{{"prefs", {{"background_notice_shown", false}, {"run_in_background", false}}}});
    ASSERT_TRUE(again.has_value());
    ASSERT_EQ(text(set_app_prefs(cell, data.path(), facility, *again)), "ok");
    EXPECT_TRUE(stored().background_notice_shown);
    EXPECT_FALSE(stored().run_in_background);
}

TEST_F(BackgroundPrefs, UnreadableArgumentsNameTheArgumentAndTheCommand) {
    const std::vector<json> bad{json::object(), json{{"prefs", {{"watchdog", "yes"}}}},
                                json{{"prefs", {{"watchdog_lead_failures", -1}}}}, json{{"prefs", 5}}};
    for (const auto& args : bad) {
        const auto read = read_app_prefs_argument("set_app_prefs", args);
        ASSERT_FALSE(read.has_value()) << args;
        EXPECT_TRUE(read.error().message.starts_with("invalid args `prefs` for command `set_app_prefs`: "))
            << read.error().message;
    }
}

TEST_F(BackgroundPrefs, GetReportsTheFacilityWheneverItAnswers) {
    settings::lock_settings(cell)->prefs.launch_at_login = false;
    FakeStartAtLogin facility;
    facility.on = true;
    json answer = get_app_prefs(cell, facility);
    EXPECT_EQ(answer.size(), 13u);
    EXPECT_EQ(answer.at("launch_at_login"), true);
    EXPECT_EQ(answer.at("watchdog_mt_offline_minutes"), 15);
    EXPECT_EQ(answer.at("run_in_background"), true);

    facility.on = std::nullopt;
    EXPECT_EQ(get_app_prefs(cell, facility).at("launch_at_login"), false);
    settings::lock_settings(cell)->prefs.launch_at_login = true;
    EXPECT_EQ(get_app_prefs(cell, facility).at("launch_at_login"), true);
}

TEST(StartVisibility, OnlyAStartAtLoginWithBothSwitchesOnStaysHidden) {
    for (const bool minimized : {false, true}) {
        for (const bool background : {false, true}) {
            for (const bool hidden : {false, true}) {
                settings::AppPrefs prefs;
                prefs.run_in_background = background;
                prefs.start_hidden = hidden;
                EXPECT_EQ(keep_main_window_hidden_at_start(minimized, prefs), minimized && background && hidden)
                    << minimized << background << hidden;
            }
        }
    }
}

// The save fails: the data folder sits below a plain file.
class FailingSave : public BackgroundPrefs {
protected:
    void SetUp() override { write_text(data.path() / "not-a-folder", "x"); }
    fs::path unwritable() const { return data.path() / "not-a-folder" / "data"; }

    TempFolder config;
    XdgAutostart autostart{config.path() / "autostart" / "vostrel.desktop", "/usr/bin/vostrel"};
};

TEST_F(FailingSave, StartAtLoginIsPutBackAndTheTraderIsTold) {
    for (const bool was_on : {false, true}) {
        if (was_on) {
            ASSERT_TRUE(autostart.enable().has_value());
        } else {
            ASSERT_TRUE(autostart.disable().has_value());
        }
        settings::lock_settings(cell)->prefs.launch_at_login = was_on;
        settings::AppPrefs asked;
        asked.launch_at_login = !was_on;
        asked.trade_alerts = false;

        const auto answer = set_app_prefs(cell, unwritable(), autostart, asked);
        ASSERT_FALSE(answer.has_value());
        EXPECT_TRUE(answer.error().message.ends_with(was_on ? "; start at login was left on"
                                                            : "; start at login was left off"))
            << answer.error().message;
        EXPECT_TRUE(answer.error().message.starts_with("Not a directory (os error 20)")) << answer.error().message;
        EXPECT_EQ(autostart.is_enabled(), was_on);
        EXPECT_EQ(stored().launch_at_login, was_on);
        EXPECT_FALSE(stored().trade_alerts) << "the other new values apply for this run";
    }
}

TEST_F(FailingSave, WithoutASwitchTheSaveErrorIsTheAnswer) {
    FakeStartAtLogin facility;
    settings::AppPrefs asked;
    asked.market_flows = false;
    EXPECT_EQ(text(set_app_prefs(cell, unwritable(), facility, asked)), "Not a directory (os error 20)");
    EXPECT_TRUE(facility.calls.empty());
    EXPECT_FALSE(stored().market_flows);
}

TEST_F(FailingSave, AnUndoThatFailsTooSaysWhereStartAtLoginIsLeft) {
    FakeStartAtLogin facility;
    facility.disable_fails = true;
    settings::AppPrefs asked;
    asked.launch_at_login = true;
    EXPECT_EQ(text(set_app_prefs(cell, unwritable(), facility, asked)),
              "Not a directory (os error 20); start at login is now on and could not be switched back: "
              "read-only folder");
    EXPECT_EQ(facility.calls, (std::vector<std::string>{"enable", "disable"}));
    EXPECT_TRUE(stored().launch_at_login) << "the record says what the facility really does";
}

// Through the dispatcher, as a page calls them.
TEST_F(BackgroundPrefs, CommandsAnswerThroughTheDispatcher) {
    AppState state(data.path(), nullptr, nullptr, settings::default_settings());
    FakeStartAtLogin facility;
    CommandExecutor executor;
    CommandDispatcher dispatcher(executor);
    register_background_prefs_commands(dispatcher, state, facility);

    const auto call = [&](std::string cmd, json args) {
        std::promise<Result<json>> answer;
        auto future = answer.get_future();
        dispatcher.dispatch(CommandCall{"main", std::move(cmd), std::move(args),
                                        [&answer](Result<json> r) { answer.set_value(std::move(r)); }});
        EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        auto result = future.get();
        return result ? result->dump() : "error: " + result.error().message;
    };

    EXPECT_EQ(call("set_app_prefs", {{"prefs", {{"launch_at_login", true}, {"run_in_background", false}}}}),
              "null");
    EXPECT_EQ(facility.calls, std::vector<std::string>{"enable"});
    const json prefs = json::parse(call("get_app_prefs", json::object()));
    EXPECT_EQ(prefs.at("launch_at_login"), true);
    EXPECT_EQ(prefs.at("run_in_background"), false);
    EXPECT_EQ(call("set_app_prefs", json::object()),
              "error: invalid args `prefs` for command `set_app_prefs`: command set_app_prefs missing required key "
              "prefs");
    EXPECT_EQ(call("hide_to_tray", json::object()),
              "error: A browser tab can't be hidden, and closing it quits Vostrel: turn on running in the "
              "background in Settings first.");
    EXPECT_EQ(call("set_app_prefs", {{"prefs", json::object()}}), "null");
    EXPECT_EQ(call("hide_to_tray", json::object()),
              "error: A browser tab can't be hidden: close it instead, and Vostrel keeps running in the "
              "background.");
    executor.stop();
}

}  // namespace
}  // namespace vostrel::app
