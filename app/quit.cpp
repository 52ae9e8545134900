#include "app/quit.hpp"

#include <csignal>
#include <ctime>

#include <fmt/format.h>
#include <pthread.h>

namespace vostrel::app {
namespace {

sigset_t quit_signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

const char* signal_name(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

}  // namespace

void QuitRequest::request(std::string reason) {
    {
        std::lock_guard lock(mutex_);
        if (reason_) return;
        reason_ = std::move(reason);
    }
    changed_.notify_all();
}

std::string QuitRequest::wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return reason_.has_value(); });
    return *reason_;
}

bool QuitRequest::requested() const {
    std::lock_guard lock(mutex_);
    return reason_.has_value();
}

void block_quit_signals() {
    const sigset_t set = quit_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

QuitSignalWatcher::QuitSignalWatcher(QuitRequest& quit)
    : thread_([&quit](std::stop_token stop) {
          const sigset_t set = quit_signals();
          // A short timeout lets the watcher notice its own stop without a signal.
          const timespec tick{0, 100'000'000};
          while (!stop.stop_requested()) {
              const int signal = sigtimedwait(&set, nullptr, &tick);
              if (signal > 0) quit.request(fmt::format("received {}", signal_name(signal)));
          }
      }) {}

}  // namespace vostrel::app
