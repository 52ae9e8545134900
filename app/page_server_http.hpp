#pragma once
// One HTTP connection of the page server: the embedded assets, the launch
// code exchange and command calls by POST, and the hand-over of "/ws" to a
// window's WebSocket session.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "app/page_server_context.hpp"

namespace vostrel::app::pages {

namespace beast = boost::beast;
namespace http = beast::http;

class HttpSession : public Session, public std::enable_shared_from_this<HttpSession> {
public:
    HttpSession(boost::asio::ip::tcp::socket socket, std::shared_ptr<ServerContext> context);

    void start(std::uint64_t id);
    void shutdown() override;
    void abort() override;

private:
    using Request = http::request<http::string_body>;

    void read_header();
    void on_header(beast::error_code error);
    void on_request(beast::error_code error);
    void route(const Request& request);
    void serve_asset(const Request& request);
    void exchange_launch_code(const Request& request);
    void call_command(const Request& request, std::string_view path);
    void upgrade();

    // Writes one answer; the connection stays open only when both sides want it.
    void send(http::response<http::string_body> response, bool keep_alive);
    void send_json(http::status status, std::string body, bool keep_alive);
    void on_write(bool keep_alive, beast::error_code error);
    void linger();
    void drain();
    void close();

    beast::tcp_stream stream_;
    std::shared_ptr<ServerContext> context_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::optional<http::response<http::string_body>> response_;
    std::string drain_;
    std::uint64_t id_ = 0;
    bool closed_ = false;
};

}  // namespace vostrel::app::pages
