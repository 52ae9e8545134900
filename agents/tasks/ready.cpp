#include "agents/tasks/ready.hpp"

#include <condition_variable>
#include <mutex>

namespace vostrel::tasks {
namespace {

// One of the few process-wide cells: the start-up and the tasks it started
// share no other object before the application state exists.
struct ReadyCell {
    std::mutex mutex;
    std::condition_variable_any changed;
    bool ready = false;
};

ReadyCell& cell() {
    static ReadyCell instance;  // created once, safely, by whichever caller comes first
    return instance;
}

}  // namespace

void mark_ready() {
    auto& signal = cell();
    {
        std::lock_guard lock(signal.mutex);
        signal.ready = true;
    }
    signal.changed.notify_all();
}

bool wait_until_ready(std::stop_token stop) {
    auto& signal = cell();
    std::unique_lock lock(signal.mutex);
    return signal.changed.wait(lock, stop, [&] { return signal.ready; });
}

}  // namespace vostrel::tasks
