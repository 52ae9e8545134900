#include "core/durable_file.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/crypto.hpp"
#include "core/fault_points.hpp"
#include "core/log.hpp"

namespace vostrel::file {
namespace {

std::unexpected<Error> os_failure(int error_number) {
    if (error_number == ENOENT)
        return fail(std::string(not_found_code), os_error_text(error_number));
    return fail(os_error_text(error_number));
}

// Owns a file descriptor; close() reports the error a plain destructor would lose.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }

    Result<void> close() {
        const int fd = std::exchange(fd_, -1);
        // Linux releases the descriptor even when close fails, so no retry on EINTR.
        if (::close(fd) != 0) return os_failure(errno);
        return {};
    }

private:
    int fd_;
};

Result<Descriptor> open_fd(const std::filesystem::path& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return os_failure(errno);
    return Descriptor(fd);
}

Result<void> write_all(int fd, std::span<const std::byte> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return os_failure(errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

Result<void> sync(int fd) {
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) return os_failure(errno);
    return {};
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
    const auto parent = path.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// A fresh name beside the target, so concurrent writers and leftovers of a
// crashed run never collide with this write.
Result<std::pair<std::filesystem::path, Descriptor>> create_temp(
    const std::filesystem::path& target, mode_t mode) {
    constexpr int attempts = 8;
    for (int i = 0; i < attempts; ++i) {
        auto temp = target;
        // fmt rather than string concatenation: GCC 12 warns falsely (-Wrestrict) on the latter.
        temp += fmt::format(".{}.tmp", crypto::hex_encode(crypto::random_bytes(6)));
        int fd;
        do {
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return os_failure(errno);
        }
        Descriptor owned(fd);
        // The umask may have taken bits away; the caller asked for this mode.
        if (::fchmod(fd, mode) != 0) {
            const int error_number = errno;
            ::unlink(temp.c_str());
            return os_failure(error_number);
        }
        return std::pair{std::move(temp), std::move(owned)};
    }
    return os_failure(EEXIST);
}

// Everything up to and including the rename; the caller removes the temporary
// file when this fails.
Result<void> fill_and_rename(Descriptor fd, const std::filesystem::path& temp,
                             const std::filesystem::path& target,
                             std::span<const std::byte> bytes) {
    if (auto r = faults::fault_point(fault_before_temp_write); !r) return r;
    if (auto r = write_all(fd.get(), bytes); !r) return r;
    if (auto r = faults::fault_point(fault_after_temp_write); !r) return r;
    if (auto r = sync(fd.get()); !r) return r;
    if (auto r = fd.close(); !r) return r;
    if (auto r = faults::fault_point(fault_after_fsync); !r) return r;
    if (::rename(temp.c_str(), target.c_str()) != 0) return os_failure(errno);
    return {};
}

}  // namespace

std::string os_error_text(int error_number) {
    char buffer[256];
    // GNU strerror_r: returns the text, which may or may not live in buffer.
    const char* text = ::strerror_r(error_number, buffer, sizeof buffer);
    return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

Result<void> write_durably(const std::filesystem::path& path, std::span<const std::byte> bytes,
                           mode_t mode) {
    auto created = create_temp(path, mode);
    if (!created) return std::unexpected(created.error());
    auto& [temp, fd] = *created;

    if (auto done = fill_and_rename(std::move(fd), temp, path, bytes); !done) {
        if (::unlink(temp.c_str()) != 0 && errno != ENOENT) {
            log::warn("file", "could not remove the temporary file {}: {}", temp.string(),
                      os_error_text(errno));
        }
        return done;
    }

    // The rename is only durable once the folder entry itself is on disk.
    if (auto r = faults::fault_point(fault_after_rename); !r) return r;
    auto folder = open_fd(folder_of(path), O_RDONLY | O_DIRECTORY);
    if (!folder) return std::unexpected(folder.error());
    if (auto r = sync(folder->get()); !r) return r;
    return folder->close();
}

Result<void> write_durably(const std::filesystem::path& path, std::string_view text, mode_t mode) {
    return write_durably(path, std::as_bytes(std::span(text.data(), text.size())), mode);
}

Result<std::string> read_file(const std::filesystem::path& path) {
    auto fd = open_fd(path, O_RDONLY);
    if (!fd) return std::unexpected(fd.error());

    std::string content;
    struct stat info {};
    if (::fstat(fd->get(), &info) == 0 && info.st_size > 0) {
        content.reserve(static_cast<std::size_t>(info.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd->get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return os_failure(errno);
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

Result<void> remove_if_exists(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return os_failure(errno);
    return {};
}

}  // namespace vostrel::file
