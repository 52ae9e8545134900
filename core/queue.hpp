#pragma once
// A first-in-first-out hand-over between any number of producer and consumer
// threads, optionally bounded. Closing it refuses new items while consumers
// still drain what is already queued.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <utility>

namespace vostrel {

template <class T>
class Queue {
public:
    // `bound`: the most items held at once; none means no limit.
    explicit Queue(std::optional<std::size_t> bound = std::nullopt) : bound_(bound) {
        if (bound_ && *bound_ == 0) throw std::invalid_argument("a bounded queue needs room for at least one item");
    }

    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    // Waits for room when the queue is full. False (the item is dropped) when
    // the queue is closed or `stop` is requested first.
    bool push(T value, std::stop_token stop = {}) {
        {
            std::unique_lock lock(mutex_);
            const bool ready = not_full_.wait(lock, stop, [&] { return closed_ || has_room(); });
            if (!ready || closed_) return false;
            items_.push_back(std::move(value));
        }
        not_empty_.notify_one();
        return true;
    }

    // False (the item is dropped) when the queue is full or closed.
    bool try_push(T value) {
        {
            std::lock_guard lock(mutex_);
            if (closed_ || !has_room()) return false;
            items_.push_back(std::move(value));
        }
        not_empty_.notify_one();
        return true;
    }

    // The oldest item, waiting for one. Nothing when the queue is closed and
    // drained, or when `stop` is requested first.
    std::optional<T> pop(std::stop_token stop = {}) {
        std::optional<T> item;
        {
            std::unique_lock lock(mutex_);
            not_empty_.wait(lock, stop, [&] { return closed_ || !items_.empty(); });
            if (items_.empty()) return std::nullopt;
            item.emplace(std::move(items_.front()));
            items_.pop_front();
        }
        not_full_.notify_one();
        return item;
    }

    std::optional<T> try_pop() {
        std::optional<T> item;
        {
            std::lock_guard lock(mutex_);
            if (items_.empty()) return std::nullopt;
            item.emplace(std::move(items_.front()));
            items_.pop_front();
        }
        not_full_.notify_one();
        return item;
    }

    // Refuses further pushes and wakes every waiter; queued items stay poppable.
    void close() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        not_empty_.notify_all();
        not_full_.notify_all();
    }

    bool is_closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    bool has_room() const { return !bound_ || items_.size() < *bound_; }

    const std::optional<std::size_t> bound_;
    mutable std::mutex mutex_;
    std::condition_variable_any not_empty_;
    std::condition_variable_any not_full_;
    std::deque<T> items_;
    bool closed_ = false;
};

}  // namespace vostrel
