#include "core/log.hpp"

#include <gtest/gtest.h>

#include "core/tests/log_capture.hpp"

namespace vostrel::log {
namespace {

TEST(Log, InstalledSinkReceivesFormattedRecords) {
    const testing::ScopedLogCapture capture;
    warn("vostrel_engine::lock", "recovered {} at {}", "Mutex<Heartbeat>", "engine/x.cpp:12");
    const auto records = capture->records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, Level::warn);
    EXPECT_EQ(records[0].target, "vostrel_engine::lock");
    EXPECT_EQ(records[0].message, "recovered Mutex<Heartbeat> at engine/x.cpp:12");
    EXPECT_GT(records[0].time_ms, 0);
}

}  // namespace
}  // namespace vostrel::log
