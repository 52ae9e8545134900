#include "app/command_executor.hpp"

#include <exception>
#include <utility>

#include "core/fault.hpp"
#include "core/log.hpp"

namespace vostrel::app {
namespace {

constexpr std::string_view kLogTarget = "vostrel_desktop_lib";

// A job is expected to answer its own failures; this only keeps a stray
// exception from taking the whole program down with the worker.
void run_guarded(CommandExecutor::Job& job, std::stop_token stop) {
    try {
        job(std::move(stop));
    } catch (const std::exception& e) {
        log::error(kLogTarget, "a command job ended with an exception: {}", e.what());
    } catch (...) {
        log::error(kLogTarget, "a command job ended with an unknown exception");
    }
}

}  // namespace

CommandExecutor::CommandExecutor() : CommandExecutor(Limits{}) {}

CommandExecutor::CommandExecutor(Limits limits)
    : limits_(limits), sync_thread_([this] { sync_loop(); }) {}

CommandExecutor::~CommandExecutor() { stop(); }

bool CommandExecutor::run_sync(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return false;
        sync_queue_.push_back(std::move(job));
    }
    sync_wake_.notify_one();
    return true;
}

bool CommandExecutor::run_async(Job job) {
    std::unique_lock lock(mutex_);
    if (stopping_) return false;
    reap_retired_workers(lock);
    async_queue_.push_back(std::move(job));
    // Grow when no idle worker is left for this job: a slow command waiting on
    // the terminal or a provider must not hold up the ones behind it.
    if (async_queue_.size() > idle_workers_ && live_workers_ < limits_.max_async_workers) {
        spawn_async_worker();
    }
    lock.unlock();
    async_wake_.notify_one();
    return true;
}

void CommandExecutor::spawn_async_worker() {
    auto self = async_workers_.emplace(async_workers_.end());
    ++live_workers_;
    // The new thread blocks on mutex_ (held by the caller) until its slot is set.
    *self = std::jthread([this, self] { async_loop(self); });
}

void CommandExecutor::reap_retired_workers(std::unique_lock<std::mutex>& lock) {
    if (retired_.empty()) return;
    WorkerList done;
    for (auto it : retired_) done.splice(done.end(), async_workers_, it);
    retired_.clear();
    lock.unlock();
    done.clear();  // joins threads that have already left their loop
    lock.lock();
}

void CommandExecutor::sync_loop() {
    set_thread_name("commands");
    const auto stop = stop_source_.get_token();
    std::unique_lock lock(mutex_);
    for (;;) {
        sync_wake_.wait(lock, [this] { return stopping_ || !sync_queue_.empty(); });
        if (stopping_) return;
        Job job = std::move(sync_queue_.front());
        sync_queue_.pop_front();
        lock.unlock();
        run_guarded(job, stop);
        job = nullptr;  // whatever the job holds is released outside the lock
        lock.lock();
    }
}

void CommandExecutor::async_loop(WorkerList::iterator self) {
    set_thread_name("command-pool");
    const auto stop = stop_source_.get_token();
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_workers_;
        const bool woken = async_wake_.wait_for(lock, limits_.idle_retire_after, [this] {
            return stopping_ || !async_queue_.empty();
        });
        --idle_workers_;
        if (stopping_) return;
        if (!woken) {
            if (live_workers_ > limits_.warm_async_workers) {
                --live_workers_;
                retired_.push_back(self);
                return;
            }
            continue;
        }
        Job job = std::move(async_queue_.front());
        async_queue_.pop_front();
        lock.unlock();
        run_guarded(job, stop);
        job = nullptr;
        lock.lock();
    }
}

void CommandExecutor::stop() {
    std::lock_guard stopping(stop_mutex_);
    std::deque<Job> dropped_sync;
    std::deque<Job> dropped_async;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped_sync.swap(sync_queue_);
        dropped_async.swap(async_queue_);
    }
    stop_source_.request_stop();
    sync_wake_.notify_all();
    async_wake_.notify_all();
    // Destroyed here, outside the lock: a dropped job may answer its caller.
    dropped_sync.clear();
    dropped_async.clear();

    if (sync_thread_.joinable()) sync_thread_.join();
    WorkerList workers;
    {
        std::lock_guard lock(mutex_);
        workers.splice(workers.end(), async_workers_);
        retired_.clear();
        live_workers_ = 0;
    }
    workers.clear();  // joins
}

std::size_t CommandExecutor::async_worker_count() const {
    std::lock_guard lock(mutex_);
    return live_workers_;
}

}  // namespace vostrel::app
