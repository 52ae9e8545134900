#include "agents/ea_setup/hosts_entry.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include <fmt/format.h>

#include "agents/ea_setup/child_process.hpp"
#include "core/durable_file.hpp"
#include "core/text_utf8.hpp"

namespace vostrel::ea_setup {
namespace {

constexpr int kProbeWaitMs = 800;

bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

bool equal_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

bool connect_within(const Socket& socket, std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int flags = ::fcntl(socket.get(), F_GETFL);
    ::fcntl(socket.get(), F_SETFL, flags | O_NONBLOCK);
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS) return false;
        pollfd waiting{socket.get(), POLLOUT, 0};
        if (::poll(&waiting, 1, kProbeWaitMs) != 1) return false;
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return false;
    }
    ::fcntl(socket.get(), F_SETFL, flags);
    return true;
}

}  // namespace

bool hosts_entry_present(const std::filesystem::path& hosts_path, std::string_view host) {
    if (host.empty()) return false;
    auto content = file::read_file(hosts_path);
    if (!content || !text::is_valid_utf8(*content)) return false;
    std::string_view rest = *content;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        line = line.substr(0, line.find('#'));
        bool first = true;
        bool counts = false;
        while (!line.empty()) {
            std::size_t start = 0;
            while (start < line.size() && ascii_space(line[start])) ++start;
            std::size_t stop = start;
            while (stop < line.size() && !ascii_space(line[stop])) ++stop;
            const std::string_view word = line.substr(start, stop - start);
            line.remove_prefix(stop);
            if (word.empty()) continue;
            if (first) {
                counts = word == "127.0.0.1";
                first = false;
                if (!counts) break;
            } else if (equal_ascii_case(word, host)) {
                return true;
            }
        }
    }
    return false;
}

bool probe_bridge_health(std::uint16_t port) {
    const Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0 || !connect_within(socket, port)) return false;
    timeval wait{0, kProbeWaitMs * 1000};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::string_view request = "GET /health HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    while (!request.empty()) {
        const ssize_t sent = ::send(socket.get(), request.data(), request.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        request.remove_prefix(static_cast<std::size_t>(sent));
    }
    std::string received;
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::recv(socket.get(), buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string answer = text::to_valid_utf8(received);
    std::string_view body = answer;
    while (!body.empty() && std::isspace(static_cast<unsigned char>(body.back())) != 0) body.remove_suffix(1);
    return answer.size() >= 7 && answer.starts_with("HTTP/1.") && answer.find(" 200 ") != std::string::npos &&
           body.ends_with("ok");
}

bool valid_host_name(std::string_view host) {
    for (const char c : host) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '-' && c != '.') return false;
    }
    return true;
}

Result<std::string> write_hosts_entry(const SetupEnv& env, std::string_view host, std::uint16_t bridge_port,
                                      std::uint16_t listen_port) {
    bool present = hosts_entry_present(env.hosts_path, host);
    if (present && listen_port != 0 && listen_port != bridge_port) present = probe_bridge_health(bridge_port);
    if (present) return std::string("already set");
    if (host.empty() || !valid_host_name(host)) return fail("invalid host name");

    const std::string entry = fmt::format("127.0.0.1 {}", host);
    const std::string path = text::to_valid_utf8(env.hosts_path.string());
    // The only writer is the elevated tee; the new line always starts on a fresh line.
    ChildRun append = command(env.pkexec, {"/usr/bin/tee", "-a", env.hosts_path.string()});
    append.input = "\n" + entry + "\n";
    const auto run = run_and_wait(append);
    if (!run) {
        return fail(fmt::format("The administrator prompt could not be shown ({}). Add this line manually to {}: {}",
                                run.error().message, path, entry));
    }
    if (hosts_entry_present(env.hosts_path, host)) return std::string("added");
    return fail(fmt::format("The hosts file was not changed (cancelled?). Add this line manually to {}: {}", path,
                            entry));
}

}  // namespace vostrel::ea_setup
