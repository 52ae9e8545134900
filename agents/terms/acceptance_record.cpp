#include "agents/terms/acceptance_record.hpp"

#include <cerrno>
#include <cstdint>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include "core/durable_file.hpp"

namespace vostrel::terms {
namespace {

class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int fd() const { return fd_; }

    // Closing can report a failed write-back; the caller needs to hear it.
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

}  // namespace

std::string rfc3339_utc(std::chrono::sys_time<std::chrono::nanoseconds> at) {
    using namespace std::chrono;
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss time_of_day{at - day};
    std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(date.year()),
                                   static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                                   time_of_day.hours().count(), time_of_day.minutes().count(),
                                   time_of_day.seconds().count());
    const std::int64_t fraction = time_of_day.subseconds().count();
    if (fraction % 1'000'000 == 0) {
        if (fraction != 0) text += fmt::format(".{:03}", fraction / 1'000'000);
    } else if (fraction % 1'000 == 0) {
        text += fmt::format(".{:06}", fraction / 1'000);
    } else {
        text += fmt::format(".{:09}", fraction);
    }
    return text + "+00:00";
}

std::string acceptance_record_line(std::chrono::sys_time<std::chrono::nanoseconds> accepted_at,
                                   std::string_view version, std::string_view digest,
                                   std::string_view app_version) {
    return fmt::format("{} accepted terms version {} sha256 {} app {}\n", rfc3339_utc(accepted_at), version,
                       digest, app_version);
}

Result<void> append_record_line(const std::filesystem::path& file, std::string_view line) {
    OpenFile out(::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (out.fd() < 0) return fail(file::os_error_text(errno));
    while (!line.empty()) {
        const ssize_t written = ::write(out.fd(), line.data(), line.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(file::os_error_text(errno));
        }
        line.remove_prefix(static_cast<std::size_t>(written));
    }
    if (out.close() != 0) return fail(file::os_error_text(errno));
    return {};
}

}  // namespace vostrel::terms
