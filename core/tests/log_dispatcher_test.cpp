#include "core/log_dispatcher.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace vostrel::log {
namespace {

constexpr std::int64_t kNoon = 1'769'860'800'042;  // 2026-01-31T12:00:00.042Z

TEST(LogDispatcher, FormatsLinesWithUtcTimeLevelTargetAndMessage) {
    EXPECT_EQ(format_log_line({Level::warn, "orders", "ticket missing", kNoon}),
              "2026-01-31T12:00:00.042Z  WARN orders: ticket missing");
    EXPECT_EQ(format_log_line({Level::error, "vostrel::panic", "x", 0}),
              "1970-01-01T00:00:00.000Z ERROR vostrel::panic: x");
}

TEST(LogDispatcher, RoutesThroughTheOutputFilterAndTheInAppChoiceSeparately) {
    std::vector<std::string> console;
    std::mutex file_mutex;
    std::vector<std::string> file;
    auto [sender, receiver] = make_in_app_log_channel();
    {
        LogDispatcher dispatcher({
            .console = [&](std::string_view line) { console.emplace_back(line); },
            .file = std::make_unique<FileLogOutput>([&](std::string_view line) {
                std::lock_guard lock(file_mutex);
                file.emplace_back(line);
            }),
            .in_app = sender,
        });
        dispatcher.write({Level::info, "desk", "desk info", kNoon});          // files only
        dispatcher.write({Level::info, "alerts", "alert info", kNoon});       // both
        dispatcher.write({Level::warn, "some_lib", "library warning", kNoon});  // files only
        dispatcher.write({Level::debug, "executor", "debug", kNoon});           // neither
        dispatcher.write({Level::error, "some_lib", "library error", kNoon});   // both
    }  // joins the file writer

    const std::vector<std::string> expected_lines = {
        "2026-01-31T12:00:00.042Z  INFO desk: desk info",
        "2026-01-31T12:00:00.042Z  INFO alerts: alert info",
        "2026-01-31T12:00:00.042Z  WARN some_lib: library warning",
        "2026-01-31T12:00:00.042Z ERROR some_lib: library error",
    };
    EXPECT_EQ(console, expected_lines);
    EXPECT_EQ(file, expected_lines);
    EXPECT_EQ(receiver.try_recv()->message, "alert info");
    EXPECT_EQ(receiver.try_recv()->message, "library error");
    EXPECT_FALSE(receiver.try_recv());
}

}  // namespace
}  // namespace vostrel::log
