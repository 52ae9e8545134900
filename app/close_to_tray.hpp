#pragma once
// Closing the main window. The window is a browser page, so "closed" means
// its page went away (its WebSocket ended) and no main page came back within
// a short grace period; a reload therefore changes nothing. Then, with
// run_in_background on, the program keeps running and shows a one-time
// notice; with it off, the program quits.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "agents/settings/settings_save.hpp"
#include "app/quit.hpp"
#include "app/tray_notifier.hpp"

namespace vostrel::app {

// Long enough for a reload to reconnect, short enough to feel like a close.
inline constexpr std::chrono::milliseconds kMainWindowGrace = std::chrono::seconds(10);

struct BackgroundNotice {
    std::string title;
    std::string body;
};

// The one-time notice. Without a tray icon it cannot point at one, so it
// says how to reach the program instead.
BackgroundNotice background_notice(bool tray_shown);

// One call, made later on a thread of the timer's own. Scheduling again
// replaces the pending call.
class DelayedCall {
public:
    virtual ~DelayedCall() = default;
    virtual void schedule(std::chrono::milliseconds delay, std::function<void()> call) = 0;
    virtual void cancel() = 0;
};

class ThreadDelayedCall final : public DelayedCall {
public:
    ThreadDelayedCall();
    ~ThreadDelayedCall() override;  // drops a pending call and joins
    ThreadDelayedCall(const ThreadDelayedCall&) = delete;
    ThreadDelayedCall& operator=(const ThreadDelayedCall&) = delete;

    void schedule(std::chrono::milliseconds delay, std::function<void()> call) override;
    void cancel() override;

private:
    struct Pending {
        std::chrono::steady_clock::time_point due;
        std::function<void()> call;
        std::uint64_t number;
    };
    void run(std::stop_token stop);

    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<Pending> pending_;
    std::uint64_t scheduled_ = 0;
    std::jthread thread_;  // last: started once the rest exists
};

struct CloseToTrayServices {
    settings::SettingsCell& settings;
    std::filesystem::path data_dir;
    Notifier& notifier;
    QuitRequest& quit;
    bool tray_shown = false;
};

class CloseToTray {
public:
    explicit CloseToTray(CloseToTrayServices services,
                         std::unique_ptr<DelayedCall> timer = std::make_unique<ThreadDelayedCall>(),
                         std::chrono::milliseconds grace = kMainWindowGrace);
    ~CloseToTray();  // the timer goes first, so no late call finds the rest gone
    CloseToTray(const CloseToTray&) = delete;
    CloseToTray& operator=(const CloseToTray&) = delete;

    // A window's page connected or went away; only "main" counts. Quick:
    // fit for the page server's I/O threads.
    void window_opened(std::string_view label);
    void window_closed(std::string_view label);

private:
    void main_window_gone(std::uint64_t closing);

    CloseToTrayServices services_;
    std::chrono::milliseconds grace_;
    std::mutex mutex_;
    int main_pages_ = 0;
    std::uint64_t closing_ = 0;  // which close the pending call belongs to
    std::unique_ptr<DelayedCall> timer_;
};

}  // namespace vostrel::app
