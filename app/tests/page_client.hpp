#pragma once
// A client of the page server for tests: plain HTTP calls and one window's
// WebSocket, each bounded in time so a broken server fails a test rather
// than hanging it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

namespace vostrel::app::page_client {

namespace fs = std::filesystem;
namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using nlohmann::json;

inline std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline beast::string_view bv(std::string_view text) { return {text.data(), text.size()}; }

// Runs one client operation to its end. The streams' own time limits end a
// stuck one, so a broken server fails the test instead of hanging it.
template <class Operation>
beast::error_code complete(net::io_context& io, Operation operation) {
    std::optional<beast::error_code> result;
    operation([&result](beast::error_code error, auto&&...) { result = error; });
    io.restart();
    while (!result && io.run_one()) {
    }
    return result.value_or(net::error::timed_out);
}

inline void check(beast::error_code error) {
    if (error) throw beast::system_error(error);
}

constexpr auto kPatience = std::chrono::seconds(10);

struct Header {
    std::string name;
    std::optional<std::string> value;  // nullopt removes the header
};

inline http::response<http::string_body> http_call(std::uint16_t port, http::verb method,
                                            std::string_view target, std::vector<Header> headers,
                                            std::string body = {},
                                            std::chrono::steady_clock::duration patience = kPatience) {
    http::request<http::string_body> request{method, bv(target), 11};
    request.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    for (const auto& header : headers) {
        if (header.value) {
            request.set(bv(header.name), *header.value);
        } else {
            request.erase(bv(header.name));
        }
    }
    request.body() = std::move(body);
    request.prepare_payload();

    net::io_context io;
    beast::tcp_stream stream(io);
    stream.expires_after(patience);
    const tcp::endpoint server{net::ip::address_v4::loopback(), port};
    check(complete(io, [&](auto done) { stream.async_connect(server, done); }));
    stream.socket().set_option(tcp::no_delay(true));
    check(complete(io, [&](auto done) { http::async_write(stream, request, done); }));
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(boost::none);
    check(complete(io, [&](auto done) { http::async_read(stream, buffer, parser, done); }));
    return parser.release();
}

inline std::string header(const http::response<http::string_body>& response, std::string_view name) {
    const auto it = response.find(bv(name));
    return it == response.end() ? std::string() : std::string(it->value());
}

// One window's WebSocket, as a page opens it.
class Window {
public:
    Window(std::uint16_t port, std::optional<std::string> origin) : ws_(io_) {
        auto& stream = beast::get_lowest_layer(ws_);
        stream.expires_after(kPatience);
        const tcp::endpoint server{net::ip::address_v4::loopback(), port};
        check(complete(io_, [&](auto done) { stream.async_connect(server, done); }));
        stream.socket().set_option(tcp::no_delay(true));
        stream.expires_never();
        websocket::stream_base::timeout limits{};
        limits.handshake_timeout = kPatience;
        limits.idle_timeout = kPatience;
        limits.keep_alive_pings = false;
        ws_.set_option(limits);
        ws_.set_option(websocket::stream_base::decorator([origin](websocket::request_type& request) {
            if (origin) request.set(http::field::origin, *origin);
        }));
        const std::string host = "127.0.0.1:" + std::to_string(port);
        check(complete(io_, [&](auto done) { ws_.async_handshake(response_, host, "/ws", done); }));
    }

    void send(const json& message) {
        const std::string text = message.dump();
        ws_.text(true);
        check(complete(io_, [&](auto done) { ws_.async_write(net::buffer(text), done); }));
    }

    json receive() { return json::parse(receive_text()); }

    std::string receive_text() {
        beast::flat_buffer buffer;
        check(complete(io_, [&](auto done) { ws_.async_read(buffer, done); }));
        return beast::buffers_to_string(buffer.data());
    }

    // The error that ends the connection, with the close code the server sent.
    std::pair<beast::error_code, std::uint16_t> receive_close() {
        beast::flat_buffer buffer;
        const auto error = complete(io_, [&](auto done) { ws_.async_read(buffer, done); });
        return {error, ws_.reason().code};
    }

private:
    net::io_context io_;
    websocket::stream<beast::tcp_stream> ws_;
    websocket::response_type response_;
};

}  // namespace vostrel::app::page_client
