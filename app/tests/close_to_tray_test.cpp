// Closing the main window's page: a grace period for reloads, then the
// one-time notice (running in the background) or a quit (not), with the
// timer driven by hand.

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/close_to_tray.hpp"
#include "core/tests/child_process.hpp"

namespace vostrel::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vostrel::testing::read_text;
using vostrel::testing::TempFolder;
using vostrel::testing::write_text;

// The pending call is run by the test. `last` keeps the latest scheduled
// call even after a cancel, to play a call that was already on its way.
struct ManualTimerState {
    std::optional<std::function<void()>> pending;
    std::optional<std::function<void()>> last;
    std::optional<std::chrono::milliseconds> delay;
};

class ManualTimer : public DelayedCall {
public:
    explicit ManualTimer(std::shared_ptr<ManualTimerState> state) : state_(std::move(state)) {}
    void schedule(std::chrono::milliseconds delay, std::function<void()> call) override {
        state_->delay = delay;
        state_->pending = call;
        state_->last = std::move(call);
    }
    void cancel() override { state_->pending.reset(); }

private:
    std::shared_ptr<ManualTimerState> state_;
};

class RecordingNotifier : public Notifier {
public:
    void notify(std::string_view title, std::string_view body) override {
        shown.push_back(std::string(title) + " | " + std::string(body));
    }
    std::vector<std::string> shown;
};

class CloseToTrayTest : public ::testing::Test {
protected:
    std::unique_ptr<CloseToTray> make(const fs::path& dir, bool tray_shown = true) {
        return std::make_unique<CloseToTray>(CloseToTrayServices{cell, dir, notifier, quit, tray_shown},
                                             std::make_unique<ManualTimer>(timer));
    }

    // "+main" / "-main" / "+companion" / "-companion": a page came or went;
    // "fire": the grace period ends; "late": a call already on its way runs.
    void play(CloseToTray& watch, const std::vector<std::string>& steps) {
        for (const auto& step : steps) {
            if (step == "fire") {
                if (auto call = std::exchange(timer->pending, std::nullopt)) (*call)();
            } else if (step == "late") {
                if (timer->last) (*timer->last)();
            } else if (step[0] == '+') {
                watch.window_opened(step.substr(1));
            } else {
                watch.window_closed(step.substr(1));
            }
        }
    }

    TempFolder data;
    settings::SettingsCell cell = settings::make_settings_cell(settings::default_settings());
    RecordingNotifier notifier;
    QuitRequest quit;
    std::shared_ptr<ManualTimerState> timer = std::make_shared<ManualTimerState>();
};

TEST_F(CloseToTrayTest, AfterTheGracePeriodTheProgramQuitsOrStaysWithAOneTimeNotice) {
    struct Row {
        std::string name;
        bool run_in_background;
        bool notice_shown_before;
        std::vector<std::string> steps;
        bool quits;
        std::size_t notices;
    };
    const std::vector<Row> rows{
        {"closed, not in the background", false, false, {"+main", "-main", "fire"}, true, 0},
        {"a reload", false, false, {"+main", "-main", "+main", "fire"}, false, 0},
        {"a reload racing the timer", false, false, {"+main", "-main", "+main", "late"}, false, 0},
        {"one of two main pages", false, false, {"+main", "+main", "-main", "fire"}, false, 0},
        {"both main pages", false, false, {"+main", "+main", "-main", "-main", "fire"}, true, 0},
        {"the companion window", false, false, {"+main", "+companion", "-companion", "fire"}, false, 0},
        {"a close never opened", false, false, {"-main", "fire"}, false, 0},
        {"first close in the background", true, false, {"+main", "-main", "fire"}, false, 1},
        {"notice already shown", true, true, {"+main", "-main", "fire"}, false, 0},
        {"second close", true, false, {"+main", "-main", "fire", "+main", "-main", "fire"}, false, 1},
        {"reload in the background", true, false, {"+main", "-main", "+main", "late"}, false, 0},
    };
    for (const auto& row : rows) {
        {
            auto guard = settings::lock_settings(cell);
            guard->prefs.run_in_background = row.run_in_background;
            guard->prefs.background_notice_shown = row.notice_shown_before;
        }
        QuitRequest fresh_quit;
        RecordingNotifier fresh_notifier;
        *timer = ManualTimerState{};
        CloseToTray watch(CloseToTrayServices{cell, data.path(), fresh_notifier, fresh_quit, true},
                          std::make_unique<ManualTimer>(timer));
        play(watch, row.steps);

        EXPECT_EQ(fresh_quit.requested(), row.quits) << row.name;
        EXPECT_EQ(fresh_notifier.shown.size(), row.notices) << row.name;
        if (row.quits) {
            EXPECT_EQ(fresh_quit.wait(), "the main window was closed") << row.name;
        }
        if (row.notices > 0) {
            EXPECT_TRUE(settings::lock_settings(cell)->prefs.background_notice_shown) << row.name;
            EXPECT_EQ(json::parse(read_text(data.path() / "settings.json")).at("prefs").at("background_notice_shown"),
                      true)
                << row.name;
        }
    }
}

TEST_F(CloseToTrayTest, GraceIsTheFixedPeriodAndAQuitAlreadyAskedForWins) {
    settings::lock_settings(cell)->prefs.run_in_background = false;
    auto watch = make(data.path());
    play(*watch, {"+main", "-main"});
    EXPECT_EQ(timer->delay, kMainWindowGrace);
    quit.request("Quit from the tray menu");
    play(*watch, {"fire"});
    EXPECT_EQ(quit.wait(), "Quit from the tray menu");

    settings::lock_settings(cell)->prefs.run_in_background = true;
    play(*watch, {"+main", "-main", "fire"});
    EXPECT_TRUE(notifier.shown.empty()) << "no notice once the program is quitting";
}

TEST_F(CloseToTrayTest, TheNoticeNamesTheTrayOnlyWhenThereIsOne) {
    EXPECT_EQ(background_notice(true).title, "Kestrow Vostrel is still running");
    EXPECT_EQ(background_notice(true).body,
              "MetaTrader stays connected and your agents keep working. Open or quit it from the icon in the system "
              "tray (top bar or panel, you may need to expand it). You can change this in Settings.");
    EXPECT_EQ(background_notice(false).body,
              "MetaTrader stays connected and your agents keep working. Start Vostrel again to open it. You can "
              "change this in Settings.");

    auto watch = make(data.path(), false);
    play(*watch, {"+main", "-main", "fire"});
    ASSERT_EQ(notifier.shown.size(), 1u);
    EXPECT_EQ(notifier.shown[0], "Kestrow Vostrel is still running | " + background_notice(false).body);
}

TEST_F(CloseToTrayTest, AFailedSaveStillShowsTheNoticeOnceInThisRun) {
    write_text(data.path() / "file", "x");
    auto watch = make(data.path() / "file" / "data");
    play(*watch, {"+main", "-main", "fire", "+main", "-main", "fire"});
    EXPECT_EQ(notifier.shown.size(), 1u);
    EXPECT_TRUE(settings::lock_settings(cell)->prefs.background_notice_shown);
}

TEST(ThreadDelayedCall, RunsTheLatestCallOnceAndDropsCancelledOnes) {
    std::promise<std::string> ran;
    auto result = ran.get_future();
    std::vector<std::string> calls;
    {
        ThreadDelayedCall timer;
        timer.schedule(std::chrono::hours(1), [&] { calls.push_back("replaced"); });
        timer.schedule(std::chrono::milliseconds(0), [&] {
            calls.push_back("latest");
            ran.set_value("latest");
        });
        ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        timer.schedule(std::chrono::hours(1), [&] { calls.push_back("cancelled"); });
        timer.cancel();
        timer.schedule(std::chrono::hours(1), [&] { calls.push_back("dropped at the end"); });
    }
    EXPECT_EQ(calls, std::vector<std::string>{"latest"});
}

}  // namespace
}  // namespace vostrel::app
