#include "core/interval.hpp"

#include <stdexcept>

#include "core/stop_sleep.hpp"

namespace vostrel {

IntervalSchedule::IntervalSchedule(Clock::time_point start, Clock::duration period, MissedTicks missed)
    : period_(period), missed_(missed), next_due_(start) {
    if (period <= Clock::duration::zero()) throw std::invalid_argument("an interval needs a positive period");
}

IntervalSchedule::Clock::time_point IntervalSchedule::take(Clock::time_point now) {
    const Clock::time_point due = next_due_;
    if (now <= due) {
        next_due_ = due + period_;
        return next_due_;
    }
    switch (missed_) {
        case MissedTicks::delay: next_due_ = now + period_; break;
        case MissedTicks::skip: next_due_ = now + period_ - (now - due) % period_; break;
        case MissedTicks::burst: next_due_ = due + period_; break;
    }
    return next_due_;
}

Interval::Interval(IntervalSchedule::Clock::duration period, MissedTicks missed)
    : schedule_(IntervalSchedule::Clock::now(), period, missed) {}

bool Interval::tick(std::stop_token stop) {
    if (!sleep_until(stop, schedule_.next_due())) return false;
    schedule_.take(IntervalSchedule::Clock::now());
    return true;
}

}  // namespace vostrel
