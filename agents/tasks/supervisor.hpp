#pragma once
// Runs the program's long-lived background tasks, each on a thread of its
// own. A task whose work throws has hit an unrecoverable fault: the fault is
// logged and recorded, and the task starts again after a growing delay, until
// it has failed five times within an hour. A fault never ends the program.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "agents/tasks/restart_policy.hpp"
#include "agents/tasks/task_health.hpp"
#include "core/clock.hpp"
#include "core/log.hpp"
#include "core/result.hpp"

namespace vostrel::tasks {

// One run of a task's work. It may run until its stop token is stopped,
// return (the task is then finished), or throw (a fault).
using Work = std::function<void(std::stop_token)>;
// Makes a fresh run from what the task captured; called before every run.
using MakeWork = std::function<Work()>;

// The give-up alert, sent once a task is no longer restarted.
struct GiveUpAlert {
    std::string title;
    std::string body;
};
GiveUpAlert give_up_alert(std::string_view name, std::size_t count, std::string_view reason);

// The reason text of a fault caught in a catch block.
std::string fault_reason(std::exception_ptr fault);

class Supervisor {
public:
    struct Clocks {
        const time::WallClock& wall;
        const time::MonotonicClock& monotonic;
    };
    // Waits for the restart delay; false when the task was stopped meanwhile.
    using Sleeper = std::function<bool(std::stop_token, std::chrono::seconds)>;

    Supervisor(HealthTable& health, Clocks clocks, Sleeper sleeper = {});
    ~Supervisor();  // stop_all()
    Supervisor(const Supervisor&) = delete;
    Supervisor& operator=(const Supervisor&) = delete;

    // Where give-up alerts go; until one is installed (the application state
    // is registered) none is sent.
    void set_alert_sink(std::function<void(const GiveUpAlert&)> sink);

    // Starts the supervised loop of one task on a thread named after it.
    void spawn(std::string name, MakeWork make_work);

    // Asks every task to stop and waits up to `patience` for them; a task
    // that ignores its stop token is named in the log and left behind.
    void stop_all(std::chrono::milliseconds patience = std::chrono::seconds(10));

    // The records of tasks that had trouble, in name order.
    std::vector<TaskHealth> troubled_tasks() const;

    // Runs `work` once on the calling thread; a fault is recorded under `name`
    // (never stopping anything) and handed back as the failure.
    template <class T>
    Result<T> run_guarded_once(std::string_view name, const std::function<T()>& work) {
        try {
            return work();
        } catch (...) {
            return fail(record_guarded_fault(name, fault_reason(std::current_exception())));
        }
    }

    // What the tasks' threads share with the supervisor. A thread left behind
    // at stop keeps it alive, so it never outlives what it uses.
    struct Core;
    struct TaskState;

private:
    struct Task {
        std::shared_ptr<TaskState> state;
        std::jthread thread;
    };
    std::string record_guarded_fault(std::string_view name, std::string reason);

    std::shared_ptr<Core> core_;
    std::list<Task> tasks_;  // guarded by the core's mutex
};

}  // namespace vostrel::tasks
