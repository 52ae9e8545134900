#include "app/single_instance.hpp"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/log.hpp"

namespace vostrel::app {
namespace fs = std::filesystem;

namespace {

constexpr const char* kLockFile = "instance.lock";
constexpr std::string_view kShowRequest = "show\n";

std::string os_error(int error) { return fmt::format("{} (os error {})", std::strerror(error), error); }

Result<sockaddr_un> socket_address(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof(address.sun_path)) {
        return fail(fmt::format("The data folder path is too long for the instance socket ({} bytes).", text.size()));
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

struct FdCloser {
    int fd;
    ~FdCloser() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

fs::path instance_socket_path(const fs::path& data_folder) { return data_folder / "runtime" / "instance.sock"; }

Result<std::unique_ptr<InstanceLock>> InstanceLock::try_acquire(const fs::path& data_folder) {
    const fs::path path = data_folder / kLockFile;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return fail(fmt::format("The instance lock {} couldn't be opened: {}.", path.string(), os_error(errno)));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) return std::unique_ptr<InstanceLock>{};
        return fail(fmt::format("The instance lock {} couldn't be taken: {}.", path.string(), os_error(error)));
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

InstanceLock::~InstanceLock() { ::close(fd_); }

Result<std::unique_ptr<InstanceListener>> InstanceListener::start(const fs::path& data_folder,
                                                                  std::function<void()> on_show) {
    const fs::path path = instance_socket_path(data_folder);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    ::chmod(path.parent_path().c_str(), 0700);
    auto address = socket_address(path);
    if (!address) return std::unexpected(address.error());

    // We hold the instance lock, so a socket file left here belongs to a run that ended.
    ::unlink(path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return fail(fmt::format("The instance socket couldn't be made: {}.", os_error(errno)));
    FdCloser guard{fd};
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0 ||
        ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 8) != 0) {
        return fail(fmt::format("The instance socket {} couldn't be opened: {}.", path.string(), os_error(errno)));
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) return fail(fmt::format("The instance socket couldn't be made: {}.", os_error(errno)));
    guard.fd = -1;
    return std::unique_ptr<InstanceListener>(new InstanceListener(fd, wake, path, std::move(on_show)));
}

InstanceListener::InstanceListener(int listen_fd, int wake_fd, fs::path socket_path, std::function<void()> on_show)
    : listen_fd_(listen_fd), wake_fd_(wake_fd), socket_path_(std::move(socket_path)), on_show_(std::move(on_show)) {
    thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
}

InstanceListener::~InstanceListener() {
    thread_.request_stop();
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_fd_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    ::close(listen_fd_);
    ::close(wake_fd_);
    ::unlink(socket_path_.c_str());
}

void InstanceListener::serve(std::stop_token stop) {
    while (!stop.stop_requested()) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            log::error("vostrel_desktop_lib", "instance socket: {}", os_error(errno));
            return;
        }
        if (fds[1].revents != 0) return;
        const int client = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        FdCloser guard{client};
        // Only a process of the same user can reach the socket (0600 in a 0700 folder);
        // check the peer anyway so a misconfigured folder cannot widen that.
        ucred peer{};
        socklen_t length = sizeof peer;
        if (::getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::getuid()) continue;
        pollfd in{client, POLLIN, 0};
        char buffer[16] = {};
        if (::poll(&in, 1, 1000) <= 0) continue;
        const auto got = ::read(client, buffer, sizeof buffer);
        if (got == static_cast<ssize_t>(kShowRequest.size()) && std::string_view(buffer, got) == kShowRequest) {
            on_show_();
            [[maybe_unused]] auto written = ::write(client, "ok\n", 3);
        }
    }
}

Result<void> ask_running_instance_to_show(const fs::path& data_folder) {
    auto address = socket_address(instance_socket_path(data_folder));
    if (!address) return std::unexpected(address.error());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(fmt::format("The running Vostrel couldn't be reached: {}.", os_error(errno)));
    FdCloser guard{fd};
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
        return fail(fmt::format("The running Vostrel couldn't be reached: {}.", os_error(errno)));
    }
    if (::write(fd, kShowRequest.data(), kShowRequest.size()) != static_cast<ssize_t>(kShowRequest.size())) {
        return fail(fmt::format("The running Vostrel couldn't be reached: {}.", os_error(errno)));
    }
    pollfd in{fd, POLLIN, 0};
    char reply[4] = {};
    if (::poll(&in, 1, 5000) <= 0 || ::read(fd, reply, sizeof reply) != 3 || std::string_view(reply, 3) != "ok\n") {
        return fail("The running Vostrel did not answer.");
    }
    return {};
}

}  // namespace vostrel::app
