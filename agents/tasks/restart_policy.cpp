#include "agents/tasks/restart_policy.hpp"

#include <algorithm>

namespace vostrel::tasks {

RestartPolicy::Decision RestartPolicy::on_fault(Clock::time_point run_start, Clock::time_point now) {
    failures_.push_back(now);
    // A failure exactly an hour old still counts; one whose age can't be
    // measured (it lies in the future) stays in the window.
    std::erase_if(failures_, [&](Clock::time_point at) { return at <= now && now - at > kWindow; });

    const bool measurable = now >= run_start;
    if (measurable && now - run_start >= kLongRun) {
        short_runs_ = 1;
    } else if (short_runs_ < UINT32_MAX) {
        ++short_runs_;
    }

    const std::size_t count = failures_.size();
    const std::uint32_t doublings = std::min<std::uint32_t>(std::max<std::uint32_t>(short_runs_, 1) - 1, 16);
    const auto delay = std::min<std::chrono::seconds>(kBaseDelay * (std::int64_t{1} << doublings), kDelayCap);
    return {count, count >= kFaultsThatStop, delay};
}

}  // namespace vostrel::tasks
