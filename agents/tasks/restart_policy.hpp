#pragma once
// When a faulted task starts again, and when it is given up: the delay grows
// 5, 10, 20 ... up to 300 seconds while runs keep failing within 10 minutes,
// and the fifth fault within an hour stops the task.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace vostrel::tasks {

class RestartPolicy {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::chrono::seconds kBaseDelay{5};
    static constexpr std::chrono::seconds kLongRun{600};
    static constexpr std::chrono::seconds kWindow{3600};
    static constexpr std::chrono::seconds kDelayCap{300};
    static constexpr std::size_t kFaultsThatStop = 5;

    struct Decision {
        std::size_t faults_in_window;
        bool give_up;
        std::chrono::seconds delay;  // meaningful when not giving up
    };

    // A run that started at `run_start` faulted at `now`.
    Decision on_fault(Clock::time_point run_start, Clock::time_point now);

private:
    std::deque<Clock::time_point> failures_;
    std::uint32_t short_runs_ = 0;  // k: reset to 1 only by a long run, never by time passing
};

}  // namespace vostrel::tasks
