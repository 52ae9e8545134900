#pragma once
// The daily log files: one file per UTC day in the "logs" folder, the newest
// 14 kept, written by one thread that a logging caller never waits for.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "core/clock.hpp"
#include "core/queue.hpp"
#include "core/result.hpp"

namespace vostrel::log {

inline constexpr std::size_t kLogFilesKept = 14;
inline constexpr std::size_t kLogFileQueueLines = 128'000;

// "vostrel-app.2026-01-31.log" for the UTC day of the instant.
Result<std::string> daily_log_file_name(std::int64_t unix_ms);

// Appends lines to the file of the current UTC day. Only one thread may use it.
class DailyLogFiles {
public:
    // Opens today's file for appending and deletes the oldest daily files
    // beyond the newest 14. Fails when today's file cannot be opened.
    static Result<DailyLogFiles> open(std::filesystem::path folder,
                                      std::shared_ptr<const time::WallClock> clock);

    DailyLogFiles(DailyLogFiles&& other) noexcept;
    DailyLogFiles& operator=(DailyLogFiles&& other) noexcept;
    DailyLogFiles(const DailyLogFiles&) = delete;
    DailyLogFiles& operator=(const DailyLogFiles&) = delete;
    ~DailyLogFiles();

    // Writes the line and a line end. A line read on a later UTC day than the
    // open file starts that day's file first. Write errors are ignored: a log
    // line is never worth failing the caller for.
    void write_line(std::string_view line);

    const std::filesystem::path& current_path() const { return path_; }

private:
    DailyLogFiles(std::filesystem::path folder, std::shared_ptr<const time::WallClock> clock)
        : folder_(std::move(folder)), clock_(std::move(clock)) {}

    Result<void> start_file(std::int64_t unix_ms);

    std::filesystem::path folder_;
    std::shared_ptr<const time::WallClock> clock_;
    std::filesystem::path path_;
    std::int64_t day_ = 0;  // days since 1970-01-01 of the open file
    int fd_ = -1;
};

// Deletes the oldest "vostrel-app.<date>.log" files in `folder` beyond the newest `keep`.
void remove_old_log_files(const std::filesystem::path& folder, std::size_t keep);

// Hands lines to a writer thread through a bounded queue. A full queue drops
// the new line rather than make the caller wait for the disk.
class FileLogOutput {
public:
    using LineWriter = std::move_only_function<void(std::string_view)>;

    explicit FileLogOutput(LineWriter writer, std::size_t capacity = kLogFileQueueLines);
    // Writes what is still queued, then ends the thread.
    ~FileLogOutput();
    FileLogOutput(const FileLogOutput&) = delete;
    FileLogOutput& operator=(const FileLogOutput&) = delete;

    // False when the line was dropped because the queue is full.
    bool try_send(std::string line);

private:
    Queue<std::string> queue_;
    LineWriter writer_;
    std::jthread thread_;  // last: started once the rest is ready, joined first
};

}  // namespace vostrel::log
