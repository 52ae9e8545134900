#include "core/log.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace vostrel::log {
namespace {

struct CaptureSink : Sink {
    std::mutex mutex;
    std::vector<Record> records;
    void write(const Record& record) override {
        std::lock_guard lock(mutex);
        records.push_back(record);
    }
};

TEST(Log, InstalledSinkReceivesFormattedRecords) {
    auto capture = std::make_shared<CaptureSink>();
    auto previous = install_sink(capture);
    warn("vostrel_engine::lock", "recovered {} at {}", "Mutex<Heartbeat>", "engine/x.cpp:12");
    install_sink(previous);
    ASSERT_EQ(capture->records.size(), 1u);
    EXPECT_EQ(capture->records[0].level, Level::warn);
    EXPECT_EQ(capture->records[0].target, "vostrel_engine::lock");
    EXPECT_EQ(capture->records[0].message, "recovered Mutex<Heartbeat> at engine/x.cpp:12");
    EXPECT_GT(capture->records[0].time_ms, 0);
}

}  // namespace
}  // namespace vostrel::log
