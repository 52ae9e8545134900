#include "agents/tasks/supervisor.hpp"

#include <algorithm>
#include <exception>

#include <fmt/format.h>

#include "core/fault.hpp"
#include "core/stop_sleep.hpp"
#include "core/text_utf8.hpp"

namespace vostrel::tasks {
namespace {

constexpr std::string_view kTarget = "vostrel_desktop_lib::supervise";
constexpr std::size_t kAlertReasonChars = 160;

}  // namespace

GiveUpAlert give_up_alert(std::string_view name, std::size_t count, std::string_view reason) {
    return {fmt::format("A background task stopped: {}", name),
            fmt::format("It failed {} times within an hour and is no longer restarted ({}). Restart the app; if "
                        "it happens again, send a report from Help \u2192 Health checks. Your positions and "
                        "their stops stay with your broker.",
                        count, text::cut_to_code_points(reason, kAlertReasonChars))};
}

std::string fault_reason(std::exception_ptr fault) {
    try {
        std::rethrow_exception(fault);
    } catch (const std::exception& e) {
        if (*e.what() != '\0') return e.what();
    } catch (...) {
    }
    return "a panic without a message";
}

struct Supervisor::Core {
    Core(HealthTable& table, Clocks clock_pair, Sleeper wait)
        : health(table), clocks(clock_pair), sleeper(std::move(wait)) {}

    HealthTable& health;
    Clocks clocks;
    Sleeper sleeper;
    std::mutex mutex;  // task states' done flags, the alert sink, the task list
    std::condition_variable finished;
    std::function<void(const GiveUpAlert&)> alert_sink;

    void alert(const GiveUpAlert& alert) {
        std::function<void(const GiveUpAlert&)> sink;
        {
            std::lock_guard lock(mutex);
            sink = alert_sink;
        }
        if (sink) sink(alert);
    }
};

struct Supervisor::TaskState {
    std::string name;
    bool done = false;  // guarded by the core's mutex
};

namespace {

void supervised_loop(Supervisor::Core& core, const std::string& name, const MakeWork& make_work,
                     std::stop_token stop) {
    core.health.ensure(name);
    RestartPolicy policy;
    for (;;) {
        const auto run_start = core.clocks.monotonic.now();
        std::chrono::seconds delay{};
        try {
            Work work = make_work();
            work(stop);
            // Work that returns because it was asked to stop was cancelled.
            if (!stop.stop_requested()) log::info(kTarget, "background task {} finished", name);
            return;
        } catch (...) {
            const std::string reason = fault_reason(std::current_exception());
            const auto decision = policy.on_fault(run_start, core.clocks.monotonic.now());
            core.health.record_fault(name, {reason, core.clocks.wall.now_ms(), !decision.give_up, decision.give_up});
            if (decision.give_up) {
                log::error(kTarget, "background task {} stopped after {} panics within an hour; last: {}", name,
                           decision.faults_in_window, reason);
                core.alert(give_up_alert(name, RestartPolicy::kFaultsThatStop, reason));
                return;
            }
            log::error(kTarget, "background task {} panicked ({}); it starts again in {} s", name, reason,
                       decision.delay.count());
            delay = decision.delay;
        }
        if (!core.sleeper(stop, delay)) return;
    }
}

}  // namespace

Supervisor::Supervisor(HealthTable& health, Clocks clocks, Sleeper sleeper)
    : core_(std::make_shared<Core>(health, clocks, std::move(sleeper))) {
    if (!core_->sleeper) {
        core_->sleeper = [](std::stop_token stop, std::chrono::seconds delay) { return sleep_for(stop, delay); };
    }
}

Supervisor::~Supervisor() { stop_all(); }

std::vector<TaskHealth> Supervisor::troubled_tasks() const { return core_->health.troubled(); }

void Supervisor::set_alert_sink(std::function<void(const GiveUpAlert&)> sink) {
    std::lock_guard lock(core_->mutex);
    core_->alert_sink = std::move(sink);
}

void Supervisor::spawn(std::string name, MakeWork make_work) {
    auto state = std::make_shared<TaskState>(TaskState{std::move(name)});
    std::jthread thread([core = core_, state, make_work = std::move(make_work)](std::stop_token stop) {
        set_thread_name(state->name);
        supervised_loop(*core, state->name, make_work, stop);
        std::lock_guard lock(core->mutex);
        state->done = true;
        core->finished.notify_all();
    });
    std::lock_guard lock(core_->mutex);
    tasks_.push_back(Task{std::move(state), std::move(thread)});
}

std::string Supervisor::record_guarded_fault(std::string_view name, std::string reason) {
    core_->health.record_fault(name, {reason, core_->clocks.wall.now_ms(), true, std::nullopt});
    log::error(kTarget, "background task {} panicked ({}); the next one runs normally", name, reason);
    return reason;
}

void Supervisor::stop_all(std::chrono::milliseconds patience) {
    std::unique_lock lock(core_->mutex);
    for (auto& task : tasks_) task.thread.request_stop();
    core_->finished.wait_for(lock, patience, [&] {
        return std::all_of(tasks_.begin(), tasks_.end(), [](const Task& task) { return task.state->done; });
    });
    std::list<Task> tasks = std::move(tasks_);
    tasks_.clear();
    for (auto& task : tasks) {
        if (task.state->done) continue;
        log::error(kTarget, "background task {} did not stop within {} ms; it is left behind", task.state->name,
                   patience.count());
        task.thread.detach();
    }
    lock.unlock();
    // Joined outside the lock: a finishing thread takes it to report.
    for (auto& task : tasks) {
        if (task.thread.joinable()) task.thread.join();
    }
}

}  // namespace vostrel::tasks
