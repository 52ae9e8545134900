#pragma once
// A periodic ticker whose first tick comes at once. What happens to ticks that
// could not be taken on time is chosen per use; the default delays the
// schedule so late work never triggers a burst of catch-up ticks.

#include <chrono>
#include <stop_token>

namespace vostrel {

enum class MissedTicks {
    delay,  // the next tick comes one period after the late one was taken
    skip,   // late ticks are dropped; the next one keeps the original rhythm
    burst,  // late ticks are taken back to back until the schedule is caught up
};

// The schedule arithmetic alone, on given time points.
class IntervalSchedule {
public:
    using Clock = std::chrono::steady_clock;

    // The first tick is due at `start`. `period` must be positive.
    IntervalSchedule(Clock::time_point start, Clock::duration period,
                     MissedTicks missed = MissedTicks::delay);

    Clock::time_point next_due() const { return next_due_; }

    // Takes the due tick at `now` and returns when the following one is due.
    // A tick taken after its due time is late; one taken early counts as on time.
    Clock::time_point take(Clock::time_point now);

private:
    Clock::duration period_;
    MissedTicks missed_;
    Clock::time_point next_due_;
};

// The schedule on the steady clock, starting when it is made.
class Interval {
public:
    explicit Interval(IntervalSchedule::Clock::duration period, MissedTicks missed = MissedTicks::delay);

    // Waits for the next tick; false as soon as `stop` is requested.
    bool tick(std::stop_token stop);

private:
    IntervalSchedule schedule_;
};

}  // namespace vostrel
