#pragma once
// How the program comes to an orderly end: a quit request (the quit command,
// the tray's Quit) or SIGINT, SIGTERM or SIGHUP, all treated alike.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vostrel::app {

class QuitRequest {
public:
    // The first reason wins; later requests change nothing.
    void request(std::string reason);
    // Blocks until a quit is requested and returns its reason.
    std::string wait();
    bool requested() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::string> reason_;
};

// Blocks SIGINT, SIGTERM and SIGHUP for the calling thread and every thread
// it starts later; call it first thing in main, before any thread exists.
void block_quit_signals();

// Turns the blocked quit signals into a quit request while it lives.
class QuitSignalWatcher {
public:
    explicit QuitSignalWatcher(QuitRequest& quit);

private:
    std::jthread thread_;
};

}  // namespace vostrel::app
