#include "core/recovering_mutex.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/log.hpp"
#include "core/tests/log_capture.hpp"

namespace vostrel {
namespace {

class RecoveringMutexTest : public ::testing::Test {
protected:
    // Lock warnings that name `type_name`.
    std::vector<log::Record> warnings_about(const std::string& type_name) {
        std::vector<log::Record> found;
        for (const auto& record : capture_->records()) {
            if (record.target == "vostrel_engine::lock" && record.message.find(type_name) != std::string::npos) {
                found.push_back(record);
            }
        }
        return found;
    }

    static std::optional<RecoveredLock> entry_of(std::uint64_t identity) {
        for (auto& entry : recovered_locks()) {
            if (entry.identity == identity) return entry;
        }
        return std::nullopt;
    }

    testing::ScopedLogCapture capture_;
};

// A holder that fails halfway through its change.
template <class T, class F>
void fail_while_holding(RecoveringMutex<T>& mutex, F&& change) {
    try {
        auto guard = mutex.lock();
        change(*guard);
        throw std::runtime_error("task failed");
    } catch (const std::runtime_error&) {
    }
}

TEST(ShortTypeName, KeepsTheLastPathPartOfEveryName) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"sync::Mutex<option::Option<vostrel_engine::engine::Heartbeat>>", "Mutex<Option<Heartbeat>>"},
        {"Mutex<std::vector<int, std::allocator<int> >>", "Mutex<vector<int, allocator<int> >>"},
        {"Mutex<std::map<a::Key, (b::C, &d::E)>>", "Mutex<map<Key, (C, &E)>>"},
        {"Mutex<réseau::Größe2>", "Mutex<Größe2>"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& [full, expected] : rows) EXPECT_EQ(short_type_name(full), expected) << full;
}

TEST(SourcePlace, FileWithForwardSlashesAndLine) {
    const auto here = std::source_location::current();
    EXPECT_EQ(source_place(here), std::string(here.file_name()) + ":" + std::to_string(here.line()));
    EXPECT_EQ(source_place(here).find('\\'), std::string::npos);
}

TEST_F(RecoveringMutexTest, FailureWhileHeldIsRecoveredOnceWithTheValueAsLeft) {
    RecoveringMutex<std::vector<int>> mutex(std::vector<int>{1}, "sync::Mutex<alloc::Vec<i32>>");
    fail_while_holding(mutex, [](std::vector<int>& v) { v.push_back(2); });

    const auto line = std::source_location::current().line() + 1;
    std::jthread other([&] { EXPECT_EQ(*mutex.lock(), (std::vector<int>{1, 2})); });
    other.join();

    const auto warnings = warnings_about("Mutex<Vec<i32>>");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, log::Level::warn);
    const auto entry = entry_of(mutex.identity());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->type_name, "Mutex<Vec<i32>>");
    EXPECT_TRUE(entry->place.ends_with("recovering_mutex_test.cpp:" + std::to_string(line))) << entry->place;
    EXPECT_GT(entry->first_ms, 0);
    EXPECT_EQ(entry->count, 1u);
    EXPECT_EQ(warnings[0].message, "recovered a lock that a panic left poisoned: Mutex<Vec<i32>> at " +
                                       entry->place + "; its data is used as the failed task left it");

    // Recovered: the next holder finds nothing to recover.
    { auto guard = mutex.lock(); }
    EXPECT_EQ(entry_of(mutex.identity())->count, 1u);
}

TEST_F(RecoveringMutexTest, ResetRoutineRunsOnRecoveryOnly) {
    int resets = 0;
    RecoveringMutex<std::vector<int>> mutex(std::vector<int>{1}, "SeenIds",
                                            [&](std::vector<int>& v) { ++resets, v.clear(); });
    { mutex.lock()->push_back(2); }
    EXPECT_EQ(resets, 0);
    fail_while_holding(mutex, [](std::vector<int>& v) { v.push_back(3); });
    EXPECT_TRUE(mutex.lock()->empty());
    EXPECT_EQ(resets, 1);
}

TEST_F(RecoveringMutexTest, PoisonedThreeTimesWarnsOnceAndCountsThree) {
    RecoveringMutex<int> mutex(0, "engine::Heartbeat3");
    for (int i = 0; i < 3; ++i) {
        fail_while_holding(mutex, [](int& v) { ++v; });
        EXPECT_EQ(*mutex.lock(), i + 1);
    }
    EXPECT_EQ(warnings_about("Heartbeat3").size(), 1u);
    EXPECT_EQ(entry_of(mutex.identity())->count, 3u);
}

// Takes the lock in its destructor, which runs while another failure unwinds.
struct LocksWhileUnwinding {
    RecoveringMutex<int>& mutex;
    ~LocksWhileUnwinding() { ++*mutex.lock(); }
};

TEST_F(RecoveringMutexTest, GuardTakenDuringUnwindingDoesNotPoison) {
    RecoveringMutex<int> mutex(0, "UnwindCounter");
    try {
        LocksWhileUnwinding cleanup{mutex};
        throw std::runtime_error("unrelated failure");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(*mutex.lock(), 1);
    EXPECT_TRUE(warnings_about("UnwindCounter").empty());
    EXPECT_FALSE(entry_of(mutex.identity()));
}

TEST_F(RecoveringMutexTest, DefaultTypeNameNamesTheGuardedType) {
    RecoveringMutex<std::optional<int>> mutex;
    EXPECT_EQ(mutex.type_name(), "Mutex<std::optional<int>>");
    fail_while_holding(mutex, [](std::optional<int>& v) { v = 4; });
    EXPECT_EQ(*mutex.lock(), 4);
    EXPECT_EQ(entry_of(mutex.identity())->type_name, "Mutex<optional<int>>");
}

}  // namespace
}  // namespace vostrel
