#include "agents/tasks/ready.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace vostrel::tasks {
namespace {

// The signal is process-wide, so its whole life is one test.
TEST(Readiness, WaitersHoldUntilMarkedAndLaterWaitsReturnAtOnce) {
    std::stop_source quitting;
    std::jthread given_up([&] { EXPECT_FALSE(wait_until_ready(quitting.get_token())); });
    quitting.request_stop();
    given_up.join();

    std::atomic<int> released = 0;
    std::vector<std::jthread> waiters;
    for (int i = 0; i < 3; ++i) {
        waiters.emplace_back([&] {
            EXPECT_TRUE(wait_until_ready({}));
            ++released;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(released.load(), 0) << "nobody passes before the start-up marks ready";
    mark_ready();
    for (auto& waiter : waiters) waiter.join();
    EXPECT_EQ(released.load(), 3);

    mark_ready();
    EXPECT_TRUE(wait_until_ready({})) << "a wait after the mark returns at once";
}

}  // namespace
}  // namespace vostrel::tasks
