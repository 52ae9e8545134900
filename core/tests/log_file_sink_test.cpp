#include "core/log_file_sink.hpp"

#include <gtest/gtest.h>

#include "core/tests/temp_folder.hpp"

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/time.hpp"

namespace vostrel::log {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t k2026_01_31 = 1'769'817'600'000;  // 2026-01-31T00:00:00Z

using vostrel::testing::TempFolder;

std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<std::string> file_names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

TEST(DailyLogFiles, NamesFilesByUtcDay) {
    EXPECT_EQ(daily_log_file_name(k2026_01_31), "vostrel-app.2026-01-31.log");
    EXPECT_EQ(daily_log_file_name(k2026_01_31 - 1), "vostrel-app.2026-01-30.log");
    EXPECT_EQ(daily_log_file_name(0), "vostrel-app.1970-01-01.log");
}

TEST(DailyLogFiles, StartsANewFileAtUtcMidnightAndAppendsToAnExistingOne) {
    TempFolder folder;
    auto clock = std::make_shared<time::ManualWallClock>(k2026_01_31 + kDayMs - 1);
    {
        std::ofstream existing(folder.path() / "vostrel-app.2026-01-31.log");
        existing << "earlier run\n";
    }
    auto files = DailyLogFiles::open(folder.path(), clock);
    ASSERT_TRUE(files) << files.error().message;
    files->write_line("last of the 31st");
    clock->advance(std::chrono::milliseconds(1));
    files->write_line("first of February");
    clock->advance(std::chrono::hours(-1));  // a clock set back never returns to an older file
    files->write_line("after the clock went back");

    EXPECT_EQ(read_text(folder.path() / "vostrel-app.2026-01-31.log"), "earlier run\nlast of the 31st\n");
    EXPECT_EQ(read_text(folder.path() / "vostrel-app.2026-02-01.log"),
              "first of February\nafter the clock went back\n");
    EXPECT_EQ(files->current_path(), folder.path() / "vostrel-app.2026-02-01.log");
}

TEST(DailyLogFiles, KeepsTheNewest14DailyFilesAndNothingElseIsTouched) {
    TempFolder folder;
    // Twenty older days, plus files that only look similar.
    for (int day = 1; day <= 20; ++day) {
        std::ofstream(folder.path() / *daily_log_file_name(k2026_01_31 - day * kDayMs)) << "old\n";
    }
    const std::vector<std::string> strangers = {"vostrel-app.log", "vostrel-app.2026-13-01.log",
                                                "other.2020-01-01.log", "vostrel-app.2020-01-01.txt"};
    for (const auto& name : strangers) std::ofstream(folder.path() / name) << "x\n";

    auto clock = std::make_shared<time::ManualWallClock>(k2026_01_31 + 5);
    auto files = DailyLogFiles::open(folder.path(), clock);
    ASSERT_TRUE(files);

    auto daily = [&] {
        std::set<std::string> names;
        for (const auto& name : file_names(folder.path())) {
            if (std::ranges::find(strangers, name) == strangers.end()) names.insert(name);
        }
        return names;
    };
    std::set<std::string> expected;
    for (int day = 0; day < 14; ++day) expected.insert(*daily_log_file_name(k2026_01_31 - day * kDayMs));
    EXPECT_EQ(daily(), expected);

    // The next day's file pushes out the oldest again.
    clock->advance(std::chrono::days(1));
    files->write_line("next day");
    expected.erase(*daily_log_file_name(k2026_01_31 - 13 * kDayMs));
    expected.insert(*daily_log_file_name(k2026_01_31 + kDayMs));
    EXPECT_EQ(daily(), expected);
    for (const auto& name : strangers) EXPECT_TRUE(fs::exists(folder.path() / name)) << name;
}

TEST(DailyLogFiles, CannotBeSetUpWhereTheFolderIsAFile) {
    TempFolder folder;
    std::ofstream(folder.path() / "logs") << "not a folder";
    auto files = DailyLogFiles::open(folder.path() / "logs", std::make_shared<time::ManualWallClock>(k2026_01_31));
    ASSERT_FALSE(files);
    EXPECT_NE(files.error().message.find("cannot be opened"), std::string::npos);
}

// A writer that holds the writer thread on its first line until released.
class HeldWriter {
public:
    void write(std::string_view line) {
        std::unique_lock lock(mutex_);
        lines_.emplace_back(line);
        changed_.notify_all();
        changed_.wait(lock, [&] { return released_; });
    }
    void wait_for_first_line() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !lines_.empty(); });
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    std::vector<std::string> lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    bool released_ = false;
};

TEST(FileLogOutput, DropsNewLinesWhileTheQueueIsFullAndWritesTheRestInOrder) {
    HeldWriter writer;
    {
        FileLogOutput output([&](std::string_view line) { writer.write(line); }, 3);
        ASSERT_TRUE(output.try_send("in the writer's hands"));
        writer.wait_for_first_line();
        EXPECT_TRUE(output.try_send("queued 1"));
        EXPECT_TRUE(output.try_send("queued 2"));
        EXPECT_TRUE(output.try_send("queued 3"));
        EXPECT_FALSE(output.try_send("dropped"));  // returns at once instead of waiting
        writer.release();
    }  // the destructor writes what is still queued
    EXPECT_EQ(writer.lines(),
              (std::vector<std::string>{"in the writer's hands", "queued 1", "queued 2", "queued 3"}));
}

}  // namespace
}  // namespace vostrel::log
