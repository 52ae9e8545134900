#include "agents/settings/settings_set_aside.hpp"

#include <cerrno>
#include <cstdio>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/durable_file.hpp"
#include "core/log.hpp"
#include "core/text_utf8.hpp"
#include "core/time.hpp"

namespace vostrel::settings {
namespace {

constexpr mode_t backup_mode = 0600;

// A failed step: its text for the log, and whether another file took the name.
struct StepFailure {
    std::string text;
    bool name_taken = false;
};
using Step = std::expected<void, StepFailure>;

std::unexpected<StepFailure> last_error() {
    const int error_number = errno;
    return std::unexpected(StepFailure{file::os_error_text(error_number), error_number == EEXIST});
}

bool name_taken(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// A rename that refuses to replace an existing file, so a backup is never lost.
Step move_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) return last_error();
    if (::chmod(to.c_str(), backup_mode) != 0) {
        log::warn(log_target, "the copy of settings.json at {} could not be made private: {}", to.string(),
                  file::os_error_text(errno));
    }
    return {};
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

Step write_all_and_sync(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(fd) != 0) return last_error();
    return {};
}

// A new file with the old bytes; an existing file of that name is left alone.
Step copy_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
    auto bytes = file::read_file(from);
    if (!bytes) return std::unexpected(StepFailure{bytes.error().message, false});
    Descriptor fd(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, backup_mode));
    if (fd.get() < 0) return last_error();
    Step written = ::fchmod(fd.get(), backup_mode) == 0 ? write_all_and_sync(fd.get(), *bytes) : last_error();
    if (written && ::close(fd.release()) != 0) written = last_error();
    if (!written) ::unlink(to.c_str());
    return written;
}

// Where the file went, or the copy's failure when it stayed in place.
std::expected<std::filesystem::path, std::string> keep_aside(const std::filesystem::path& settings_path,
                                                            std::string_view stamp) {
    const auto folder = settings_path.parent_path();
    bool try_move = true;
    for (unsigned n = 0;; ++n) {
        const auto candidate = folder / backup_name(stamp, n);
        if (name_taken(candidate)) continue;
        if (try_move) {
            const auto moved = move_without_replacing(settings_path, candidate);
            if (moved) return candidate;
            if (moved.error().name_taken) continue;
            try_move = false;
        }
        auto copied = copy_without_replacing(settings_path, candidate);
        if (copied) return candidate;
        if (copied.error().name_taken) continue;
        return std::unexpected(std::move(copied.error().text));
    }
}

}  // namespace

std::string backup_stamp(std::int64_t at_ms) {
    const auto local = time::local_time(at_ms);
    if (!local) return std::to_string(at_ms);
    return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", static_cast<int>(local->date.year()),
                       static_cast<unsigned>(local->date.month()), static_cast<unsigned>(local->date.day()),
                       local->hour, local->minute, local->second);
}

std::string backup_name(std::string_view stamp, unsigned n) {
    if (n == 0) return fmt::format("settings.corrupt-{}.json", stamp);
    return fmt::format("settings.corrupt-{}-{}.json", stamp, n);
}

SettingsReset set_aside_settings(const std::filesystem::path& settings_path, std::string_view reason,
                                 std::uint64_t recovered, const Settings& settings, bool new_bridge_key,
                                 std::int64_t at_ms) {
    SettingsReset reset;
    reset.at_ms = at_ms;
    reset.error = std::string(text::cut_to_code_points(reason, reset_error_length));
    reset.recovered = recovered;
    reset.bridge_key_changed = new_bridge_key;
    reset.halted = settings.limits.trading_halted;

    if (auto kept = keep_aside(settings_path, backup_stamp(at_ms))) {
        reset.kept = kept->string();
    } else {
        log::error(log_target, "settings.json couldn't be read ({}) nor set aside ({}); it is left as it is",
                   reason, kept.error());
    }
    log::warn(log_target,
              "settings.json couldn't be read ({}); kept as {}; {} setting(s) recovered, the rest are defaults{}{}",
              reason, reset.kept.value_or("(not moved)"), recovered,
              new_bridge_key ? "; a new bridge key was made (reconnect Corvale)" : "",
              reset.halted ? "; new orders are halted until the risk limits are checked" : "");
    return reset;
}

}  // namespace vostrel::settings
