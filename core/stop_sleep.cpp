#include "core/stop_sleep.hpp"

#include <condition_variable>
#include <mutex>

namespace vostrel {

bool sleep_until(std::stop_token stop, std::chrono::steady_clock::time_point deadline) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock lock(mutex);
    // Nothing else notifies: the wait ends at the deadline or on stop.
    wake.wait_until(lock, stop, deadline, [] { return false; });
    return !stop.stop_requested();
}

bool sleep_for(std::stop_token stop, std::chrono::steady_clock::duration duration) {
    return sleep_until(std::move(stop), std::chrono::steady_clock::now() + duration);
}

}  // namespace vostrel
