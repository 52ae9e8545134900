#pragma once
// The page server: the windows' pages, their commands and their events, on
// 127.0.0.1 only. A window is a page opened with a one-time launch code that
// the page exchanges for its window's secret; the label ("main" or
// "companion") comes from that secret alone.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/asset_table.hpp"
#include "app/command_call.hpp"
#include "core/result.hpp"

namespace vostrel::app {

inline constexpr std::uint16_t kDefaultPagePort = 47890;

// An event a page sent and the permission table allows. Called on an I/O
// thread: it must return quickly.
using PageEventHandler =
    std::function<void(const std::string& label, const std::string& name, nlohmann::json payload)>;

// A shell operation ("module.operation") that the window's permissions allow
// and that a page server can carry out. Called on an I/O thread: it must be
// quick. Operations without a handler answer "Command {module}.{operation} not found".
using ShellOperationHandler = std::function<Result<nlohmann::json>(
    const std::string& label, std::string_view module, std::string_view operation, const nlohmann::json& args)>;

// A window's page connected with a valid key, or its connection ended. Called
// on an I/O thread while the server runs (never once it is stopping): it
// must return quickly and must not emit.
using WindowPresenceHandler = std::function<void(const std::string& label)>;

struct PageServerOptions {
    std::filesystem::path data_dir;         // runtime/page-server.json is kept here
    std::uint16_t port = kDefaultPagePort;  // 0 lets the system pick one
    std::string version = VOSTREL_VERSION;  // told to every window on connecting
    AssetTableData assets = embedded_assets();
    CommandSink on_command;
    PageEventHandler on_page_event;
    ShellOperationHandler on_shell_operation;
    WindowPresenceHandler on_window_opened;
    WindowPresenceHandler on_window_closed;
    std::size_t io_threads = 1;
};

class PageServer {
public:
    // Listens, starts the I/O threads and writes the runtime file. Fails with
    // a sentence naming the port when it is taken.
    static Result<std::unique_ptr<PageServer>> start(PageServerOptions options);

    ~PageServer();  // stop()
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    // Closes every connection, joins the I/O threads and removes the runtime
    // file. Answers that arrive later are dropped. Idempotent.
    void stop();

    std::uint16_t port() const;

    // The windows' addresses with their current launch codes. They carry a
    // code: print them, never log them.
    std::string main_url() const;
    std::string companion_url() const;

    // Pushes an event to every connected window, or to the windows with one
    // label. Any thread; after stop() they do nothing.
    void emit(std::string_view event, const nlohmann::json& payload);
    void emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload);

private:
    struct Impl;
    explicit PageServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace vostrel::app
