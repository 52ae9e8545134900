#include "core/interval.hpp"
#include "core/stop_sleep.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <vector>

namespace vostrel {
namespace {

using namespace std::chrono_literals;
using Clock = IntervalSchedule::Clock;

Clock::time_point at(std::chrono::milliseconds ms) { return Clock::time_point(ms); }

struct ScheduleRow {
    const char* name;
    MissedTicks missed;
    std::vector<std::chrono::milliseconds> taken;  // when each tick is taken (period 100 ms, start 0)
    std::chrono::milliseconds next_due;            // what is due after the last one
};

TEST(IntervalSchedule, LateTicksFollowTheChosenRule) {
    const std::vector<ScheduleRow> rows = {
        {"on time keeps the rhythm", MissedTicks::delay, {0ms, 100ms, 200ms}, 300ms},
        {"taken early still keeps the rhythm", MissedTicks::delay, {0ms, 90ms}, 200ms},
        {"delay counts from the late tick", MissedTicks::delay, {0ms, 350ms}, 450ms},
        {"delay never bursts", MissedTicks::delay, {0ms, 350ms, 450ms}, 550ms},
        {"slightly late shifts the schedule", MissedTicks::delay, {0ms, 101ms}, 201ms},
        {"skip drops missed ticks, keeps the grid", MissedTicks::skip, {0ms, 350ms}, 400ms},
        {"skip taken exactly on a later grid point", MissedTicks::skip, {0ms, 300ms}, 400ms},
        {"burst catches up back to back", MissedTicks::burst, {0ms, 350ms}, 200ms},
        {"burst after catching up", MissedTicks::burst, {0ms, 350ms, 350ms, 350ms}, 400ms},
    };
    for (const auto& row : rows) {
        IntervalSchedule schedule(at(0ms), 100ms, row.missed);
        EXPECT_EQ(schedule.next_due(), at(0ms)) << row.name;  // the first tick is due at once
        for (auto taken : row.taken) schedule.take(at(taken));
        EXPECT_EQ(schedule.next_due(), at(row.next_due)) << row.name;
    }
}

TEST(IntervalSchedule, NonPositivePeriodIsRefused) {
    EXPECT_THROW(IntervalSchedule(at(0ms), 0ms), std::invalid_argument);
    EXPECT_THROW(IntervalSchedule(at(0ms), -1ms), std::invalid_argument);
}

TEST(Interval, FirstTickIsImmediateAndAStopEndsTheWait) {
    Interval interval(1h);
    EXPECT_TRUE(interval.tick(std::stop_token{}));
    std::stop_source stop;
    std::jthread stopper([&] { stop.request_stop(); });
    EXPECT_FALSE(interval.tick(stop.get_token()));
}

TEST(StopSleep, FullSleepIsTrueAndStopCutsItShort) {
    EXPECT_TRUE(sleep_for(std::stop_token{}, 1ms));

    std::stop_source already;
    already.request_stop();
    EXPECT_FALSE(sleep_for(already.get_token(), 1h));

    std::stop_source stop;
    std::jthread stopper([&] { stop.request_stop(); });
    EXPECT_FALSE(sleep_for(stop.get_token(), 1h));
}

}  // namespace
}  // namespace vostrel
