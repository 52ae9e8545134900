#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for the client's tests: one connection
// at a time, each answered by the handler and closed.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace vostrel::net::testing {

struct ReceivedRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::string header(std::string_view name) const {
        for (const auto& [n, v] : headers) {
            if (n.size() == name.size() &&
                std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                })) {
                return v;
            }
        }
        return "none";
    }
};

// What to send back: raw bytes, then either close or keep the connection
// open without a word until the client gives up.
struct Reply {
    std::string raw;
    bool then_hang = false;
};

inline Reply reply(int status, std::string body, std::vector<std::string> extra_headers = {}) {
    std::string raw = fmt::format("HTTP/1.1 {} X\r\nContent-Length: {}\r\nConnection: close\r\n",
                                  status, body.size());
    for (const std::string& h : extra_headers) raw += h + "\r\n";
    return Reply{raw + "\r\n" + body};
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

class LoopbackHttpServer {
public:
    using Handler = std::function<Reply(const ReceivedRequest&)>;

    explicit LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_.get(), 16) != 0 ||
            ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("the test server could not listen");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
    }

    std::uint16_t port() const { return port_; }
    std::string base() const { return fmt::format("http://127.0.0.1:{}", port_); }

private:
    // Waits for the descriptor to be readable; false once stop is requested.
    static bool wait_readable(int fd, const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) return true;
        }
        return false;
    }

    static std::optional<ReceivedRequest> read_request(int fd, const std::stop_token& stop) {
        std::string data;
        char buffer[4096];
        std::size_t header_end = std::string::npos;
        std::size_t wanted = 0;
        while (true) {
            if (header_end == std::string::npos) {
                header_end = data.find("\r\n\r\n");
                if (header_end != std::string::npos) {
                    const std::size_t at = data.find("Content-Length: ");
                    if (at != std::string::npos && at < header_end) {
                        wanted = std::stoul(data.substr(at + 16));
                    }
                }
            }
            if (header_end != std::string::npos && data.size() >= header_end + 4 + wanted) break;
            if (!wait_readable(fd, stop)) return std::nullopt;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return std::nullopt;
            data.append(buffer, static_cast<std::size_t>(n));
        }
        ReceivedRequest request;
        const std::string head = data.substr(0, header_end);
        std::size_t line_end = head.find("\r\n");
        const std::string first = head.substr(0, line_end);
        request.method = first.substr(0, first.find(' '));
        request.target = first.substr(first.find(' ') + 1, first.rfind(' ') - first.find(' ') - 1);
        while (line_end != std::string::npos && line_end < head.size()) {
            const std::size_t start = line_end + 2;
            line_end = head.find("\r\n", start);
            const std::string line = head.substr(start, line_end - start);
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            request.headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
        }
        request.body = data.substr(header_end + 4, wanted);
        return request;
    }

    void serve(const std::stop_token& stop) {
        while (wait_readable(listener_.get(), stop)) {
            const Fd connection(::accept(listener_.get(), nullptr, nullptr));
            if (connection.get() < 0) continue;
            const auto request = read_request(connection.get(), stop);
            if (!request) continue;
            const Reply answer = handler_(*request);
            (void)::send(connection.get(), answer.raw.data(), answer.raw.size(), MSG_NOSIGNAL);
            if (answer.then_hang) {
                char sink[256];
                while (wait_readable(connection.get(), stop) &&
                       ::recv(connection.get(), sink, sizeof sink, 0) > 0) {
                }
            }
        }
    }

    Handler handler_;
    Fd listener_{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    std::uint16_t port_ = 0;
    std::jthread thread_;
};

}  // namespace vostrel::net::testing
