#pragma once
// Where command work runs, away from the servers' I/O threads: one thread
// that runs quick synchronous commands one at a time in arrival order, and an
// elastic pool for asynchronous commands, which may wait for a long time.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace vostrel::app {

class CommandExecutor {
public:
    // A unit of work. The token is stopped when the program quits; long
    // waits inside a job should wake on it. A job that is never run (the
    // executor stopped first) is destroyed unrun.
    using Job = std::move_only_function<void(std::stop_token)>;

    struct Limits {
        // The pool grows while every worker is busy, up to this many threads;
        // beyond it jobs wait in arrival order for a free worker.
        std::size_t max_async_workers = 256;
        // Workers kept alive while idle, so bursts do not pay for new threads.
        std::size_t warm_async_workers = 2;
        // A worker above the warm count retires after idling this long.
        std::chrono::milliseconds idle_retire_after = std::chrono::seconds(30);
    };

    CommandExecutor();
    explicit CommandExecutor(Limits limits);
    ~CommandExecutor();  // stop()

    CommandExecutor(const CommandExecutor&) = delete;
    CommandExecutor& operator=(const CommandExecutor&) = delete;

    // Queue work; both return at once. False (the job destroyed unrun) after stop().
    bool run_sync(Job job);
    bool run_async(Job job);

    // Stops taking work, signals running jobs, destroys queued ones unrun and
    // joins every thread. Idempotent. Never call it from inside a job.
    void stop();

    // Pool threads alive right now (running, idle or retiring).
    std::size_t async_worker_count() const;

private:
    using WorkerList = std::list<std::jthread>;

    void sync_loop();
    void async_loop(WorkerList::iterator self);
    void spawn_async_worker();     // with mutex_ held
    void reap_retired_workers(std::unique_lock<std::mutex>& lock);

    const Limits limits_;
    std::stop_source stop_source_;
    std::mutex stop_mutex_;  // one stop() at a time

    mutable std::mutex mutex_;
    bool stopping_ = false;
    std::condition_variable sync_wake_;
    std::deque<Job> sync_queue_;
    std::condition_variable async_wake_;
    std::deque<Job> async_queue_;
    std::size_t idle_workers_ = 0;
    std::size_t live_workers_ = 0;  // not yet retired
    WorkerList async_workers_;
    std::vector<WorkerList::iterator> retired_;

    std::jthread sync_thread_;  // last: starts after every member above exists
};

}  // namespace vostrel::app
