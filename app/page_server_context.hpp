#pragma once
// What the page server's sessions share: the server's settings, the window
// keys, the live sessions and the guard that keeps other threads from posting
// into the I/O context once the server is stopping. Internal to the server.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/asio/post.hpp>

#include "app/asset_table.hpp"
#include "app/command_call.hpp"
#include "app/page_server.hpp"
#include "app/page_server_keys.hpp"

namespace vostrel::app::pages {

// One connection: an HTTP exchange or a window's WebSocket.
class Session {
public:
    virtual ~Session() = default;
    // Ends the connection politely, from any thread (the server is stopping).
    virtual void shutdown() = 0;
    // Closes the socket at once. Only while no I/O thread runs.
    virtual void abort() = 0;
    // Queues an event for the window behind this session when its label
    // matches (every window when `label` is empty). Any thread.
    virtual void deliver_event(const std::optional<std::string>& label,
                               std::shared_ptr<const std::string> message) {
        (void)label;
        (void)message;
    }
};

// The server owns every live session here, so none outlives the I/O context.
class SessionRegistry {
public:
    // Nullopt once the server is stopping: the session is not started.
    std::optional<std::uint64_t> add(std::shared_ptr<Session> session);
    void remove(std::uint64_t id);
    std::vector<std::shared_ptr<Session>> snapshot() const;
    // Refuses new sessions and hands back the live ones.
    std::vector<std::shared_ptr<Session>> close();

private:
    mutable std::mutex mutex_;
    bool closed_ = false;
    std::uint64_t next_id_ = 1;
    std::unordered_map<std::uint64_t, std::shared_ptr<Session>> sessions_;
};

// Threads outside the server (command answers, events) reach the I/O context
// only through this, and only while the server runs.
class Liveness {
public:
    template <class Work>
    bool run_if_alive(Work&& work) {
        const std::lock_guard lock(mutex_);
        if (!alive_) return false;
        std::forward<Work>(work)();
        return true;
    }

    template <class Executor, class Handler>
    void post(const Executor& executor, Handler&& handler) {
        run_if_alive([&] { boost::asio::post(executor, std::forward<Handler>(handler)); });
    }

    void end() {
        const std::lock_guard lock(mutex_);
        alive_ = false;
    }

private:
    std::mutex mutex_;
    bool alive_ = true;
};

struct ServerContext {
    explicit ServerContext(const AssetTableData& table) : assets(table) {}

    std::uint16_t port = 0;
    std::string version;
    AssetTable assets;
    std::string content_security_policy;  // for HTML documents, hashes included
    WindowKeys keys;
    CommandSink on_command;
    PageEventHandler on_page_event;
    ShellOperationHandler on_shell_operation;
    WindowPresenceHandler on_window_opened;
    WindowPresenceHandler on_window_closed;
    SessionRegistry sessions;
    std::shared_ptr<Liveness> liveness = std::make_shared<Liveness>();
};

}  // namespace vostrel::app::pages
