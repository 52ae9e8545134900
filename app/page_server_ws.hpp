#pragma once
// A window's WebSocket: its key first, then commands answered in any order,
// events from the program, and events the main window's page sends.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "app/page_server_context.hpp"

namespace vostrel::app::pages {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;

class WsSession : public Session, public std::enable_shared_from_this<WsSession> {
public:
    WsSession(beast::tcp_stream stream, std::shared_ptr<ServerContext> context);

    // Completes the handshake of an upgrade request already read and checked.
    void start(std::uint64_t id, http::request<http::string_body> request);
    void shutdown() override;
    void abort() override;
    void deliver_event(const std::optional<std::string>& label,
                       std::shared_ptr<const std::string> message) override;

private:
    void on_accept(beast::error_code error);
    void read();
    void on_read(beast::error_code error);
    void greet(std::string_view text);
    void handle(std::string_view text);
    void handle_command(const nlohmann::json& message);
    void handle_page_event(const nlohmann::json& message);
    void handle_shell_operation(const nlohmann::json& message);

    // Outgoing messages go one at a time, in order.
    void send(std::shared_ptr<const std::string> message);
    void write_next();
    void on_write(beast::error_code error);
    // Closes once everything queued before it is written.
    void close_after_writes(websocket::close_reason reason);
    void finish();
    // Tells the program that this window's page came or went.
    void announce(const WindowPresenceHandler& handler);

    websocket::stream<beast::tcp_stream> ws_;
    std::shared_ptr<ServerContext> context_;
    beast::flat_buffer buffer_;
    std::deque<std::shared_ptr<const std::string>> outbox_;
    bool writing_ = false;
    bool accepted_ = false;
    bool closing_ = false;
    bool finished_ = false;
    std::optional<websocket::close_reason> close_reason_;
    std::optional<std::string> label_;  // set by a valid key
    bool announced_ = false;            // the program heard that this window opened
    std::uint64_t id_ = 0;
};

}  // namespace vostrel::app::pages
