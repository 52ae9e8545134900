#pragma once
// A small blocking HTTP client for the bridge's real-socket tests.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace vostrel::bridge::testing {

struct Reply {
    unsigned status = 0;
    std::string content_type;
    std::string allow;
    std::string body;
};

class TestClient {
public:
    explicit TestClient(std::uint16_t port) : socket_(io_) {
        socket_.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port});
    }

    Reply call(std::string_view method, std::string_view target, std::string_view body = {}, bool keep_alive = true) {
        namespace http = boost::beast::http;
        http::request<http::string_body> request(http::string_to_verb({method.data(), method.size()}),
                                                 {target.data(), target.size()}, 11);
        if (request.method() == http::verb::unknown) request.method_string({method.data(), method.size()});
        request.set(http::field::host, "127.0.0.1");
        request.body() = std::string(body);
        request.keep_alive(keep_alive);
        request.prepare_payload();
        http::write(socket_, request);
        http::response_parser<http::string_body> parser;
        parser.body_limit(16 * 1024 * 1024);
        http::read(socket_, buffer_, parser);
        const auto& response = parser.get();
        return Reply{response.result_int(), std::string(response[http::field::content_type]),
                     std::string(response[http::field::allow]), response.body()};
    }

    // Sends raw bytes and reads until the server closes the connection.
    std::string raw(std::string_view request) {
        boost::asio::write(socket_, boost::asio::buffer(request.data(), request.size()));
        std::string out;
        boost::beast::error_code error;
        std::array<char, 4096> chunk{};
        for (;;) {
            const std::size_t n = socket_.read_some(boost::asio::buffer(chunk), error);
            out.append(chunk.data(), n);
            if (error) break;
        }
        return out;
    }

private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
};

inline Reply call(std::uint16_t port, std::string_view method, std::string_view target, std::string_view body = {}) {
    TestClient client(port);
    return client.call(method, target, body, false);
}

}  // namespace vostrel::bridge::testing
