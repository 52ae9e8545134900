#include "core/log_file_sink.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "core/time.hpp"

namespace vostrel::log {
namespace {

constexpr std::string_view kPrefix = "vostrel-app.";
constexpr std::string_view kSuffix = ".log";
constexpr std::int64_t kMsPerDay = 86'400'000;

std::int64_t day_of(std::int64_t unix_ms) {
    // Floor division, so instants before 1970 still fall on their own day.
    return unix_ms >= 0 ? unix_ms / kMsPerDay : -((-unix_ms + kMsPerDay - 1) / kMsPerDay);
}

bool is_daily_log_file_name(std::string_view name) {
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
    const auto date = name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    return time::parse_date(date).has_value();
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

Result<std::string> daily_log_file_name(std::int64_t unix_ms) {
    auto day = time::utc_day_key(unix_ms);
    if (!day) return std::unexpected(day.error());
    return std::string(kPrefix) + *day + std::string(kSuffix);
}

void remove_old_log_files(const std::filesystem::path& folder, std::size_t keep) {
    std::error_code ec;
    std::vector<std::string> names;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        auto name = it->path().filename().string();
        if (is_daily_log_file_name(name)) names.push_back(std::move(name));
    }
    if (names.size() <= keep) return;
    // The date in the name sorts the files from newest to oldest.
    std::ranges::sort(names, std::greater<>());
    for (std::size_t i = keep; i < names.size(); ++i) {
        std::filesystem::remove(folder / names[i], ec);
    }
}

Result<DailyLogFiles> DailyLogFiles::open(std::filesystem::path folder,
                                          std::shared_ptr<const time::WallClock> clock) {
    DailyLogFiles files(std::move(folder), std::move(clock));
    if (auto started = files.start_file(files.clock_->now_ms()); !started) {
        return std::unexpected(started.error());
    }
    return files;
}

DailyLogFiles::DailyLogFiles(DailyLogFiles&& other) noexcept
    : folder_(std::move(other.folder_)),
      clock_(std::move(other.clock_)),
      path_(std::move(other.path_)),
      day_(other.day_),
      fd_(std::exchange(other.fd_, -1)) {}

DailyLogFiles& DailyLogFiles::operator=(DailyLogFiles&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        folder_ = std::move(other.folder_);
        clock_ = std::move(other.clock_);
        path_ = std::move(other.path_);
        day_ = other.day_;
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

DailyLogFiles::~DailyLogFiles() {
    if (fd_ >= 0) ::close(fd_);
}

Result<void> DailyLogFiles::start_file(std::int64_t unix_ms) {
    auto name = daily_log_file_name(unix_ms);
    if (!name) return std::unexpected(name.error());
    auto path = folder_ / *name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        return fail(std::string("The log file ") + path.string() + " cannot be opened: " +
                    std::strerror(error) + " (os error " + std::to_string(error) + ").");
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    path_ = std::move(path);
    day_ = day_of(unix_ms);
    remove_old_log_files(folder_, kLogFilesKept);
    return {};
}

void DailyLogFiles::write_line(std::string_view line) {
    const std::int64_t now = clock_->now_ms();
    if (day_of(now) > day_) {
        // When the new day's file cannot be opened the lines stay in the old one.
        if (!start_file(now)) day_ = day_of(now);
    }
    std::string bytes;
    bytes.reserve(line.size() + 1);
    bytes.append(line).push_back('\n');
    write_all(fd_, bytes);
}

FileLogOutput::FileLogOutput(LineWriter writer, std::size_t capacity)
    : queue_(capacity), writer_(std::move(writer)), thread_([this] {
          // Closing the queue ends the loop only after every queued line is written.
          while (auto line = queue_.pop()) writer_(*line);
      }) {}

FileLogOutput::~FileLogOutput() {
    queue_.close();
}

bool FileLogOutput::try_send(std::string line) {
    return queue_.try_push(std::move(line));
}

}  // namespace vostrel::log
