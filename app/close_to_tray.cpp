#include "app/close_to_tray.hpp"

#include <fmt/format.h>

#include "core/log.hpp"

namespace vostrel::app {
namespace {

constexpr std::string_view kTarget = "vostrel_desktop_lib::background";
constexpr std::string_view kMainLabel = "main";

}  // namespace

BackgroundNotice background_notice(bool tray_shown) {
    BackgroundNotice notice{"Kestrow Vostrel is still running", {}};
    if (tray_shown) {
        notice.body = fmt::format(
            "MetaTrader stays connected and your agents keep working. Open or quit it from the icon in the {}. "
            "You can change this in Settings.",
            "system tray (top bar or panel, you may need to expand it)");
    } else {
        notice.body =
            "MetaTrader stays connected and your agents keep working. Start Vostrel again to open it. "
            "You can change this in Settings.";
    }
    return notice;
}

ThreadDelayedCall::ThreadDelayedCall() : thread_([this](std::stop_token stop) { run(stop); }) {}

ThreadDelayedCall::~ThreadDelayedCall() {
    cancel();
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void ThreadDelayedCall::schedule(std::chrono::milliseconds delay, std::function<void()> call) {
    {
        const std::lock_guard lock(mutex_);
        pending_ = Pending{std::chrono::steady_clock::now() + delay, std::move(call), ++scheduled_};
    }
    changed_.notify_all();
}

void ThreadDelayedCall::cancel() {
    {
        const std::lock_guard lock(mutex_);
        pending_.reset();
    }
    changed_.notify_all();
}

void ThreadDelayedCall::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (!pending_) {
            changed_.wait(lock, stop, [&] { return pending_.has_value(); });
            continue;
        }
        const auto due = pending_->due;
        const auto number = pending_->number;
        const bool replaced =
            changed_.wait_until(lock, stop, due, [&] { return !pending_ || pending_->number != number; });
        if (replaced || stop.stop_requested()) continue;
        auto call = std::move(pending_->call);
        pending_.reset();
        lock.unlock();
        call();
        lock.lock();
    }
}

CloseToTray::CloseToTray(CloseToTrayServices services, std::unique_ptr<DelayedCall> timer,
                         std::chrono::milliseconds grace)
    : services_(std::move(services)), grace_(grace), timer_(std::move(timer)) {}

CloseToTray::~CloseToTray() { timer_.reset(); }

void CloseToTray::window_opened(std::string_view label) {
    if (label != kMainLabel) return;
    const std::lock_guard lock(mutex_);
    ++main_pages_;
    ++closing_;  // a call already on its way finds itself stale
    timer_->cancel();
}

void CloseToTray::window_closed(std::string_view label) {
    if (label != kMainLabel) return;
    const std::lock_guard lock(mutex_);
    if (main_pages_ == 0) return;
    if (--main_pages_ > 0) return;
    const std::uint64_t closing = ++closing_;
    timer_->schedule(grace_, [this, closing] { main_window_gone(closing); });
}

void CloseToTray::main_window_gone(std::uint64_t closing) {
    {
        const std::lock_guard lock(mutex_);
        if (closing != closing_ || main_pages_ > 0) return;
    }
    if (services_.quit.requested()) return;

    settings::AppPrefs prefs = settings::lock_settings(services_.settings)->prefs;
    if (!prefs.run_in_background) {
        log::info(kTarget, "the main window was closed and kept closed; running in the background is off");
        services_.quit.request("the main window was closed");
        return;
    }
    if (prefs.background_notice_shown) return;
    const BackgroundNotice notice = background_notice(services_.tray_shown);
    services_.notifier.notify(notice.title, notice.body);
    auto guard = settings::lock_settings(services_.settings);
    guard->prefs.background_notice_shown = true;
    // A failed save leaves the flag set for this run; the next save writes it.
    (void)settings::save_settings(*guard, services_.data_dir);
}

}  // namespace vostrel::app
