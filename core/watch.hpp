#pragma once
// A cell holding the latest value of something, with receivers that read it
// and wait for the next change. Intermediate values may be skipped: a receiver
// only ever sees what is current when it looks.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <utility>

namespace vostrel {

enum class WatchStatus {
    changed,  // a value this receiver has not seen is current
    closed,   // the sender is gone and every value was seen
    stopped,  // the caller's stop was requested
};

namespace watch_detail {

template <class T>
struct State {
    explicit State(T initial) : value(std::move(initial)) {}

    std::mutex mutex;
    std::condition_variable_any changed;
    T value;
    std::uint64_t version = 0;
    bool closed = false;
};

// Shared by all copies of one sender; the last copy gone closes the cell.
template <class T>
struct SendSide {
    std::shared_ptr<State<T>> state;

    explicit SendSide(std::shared_ptr<State<T>> s) : state(std::move(s)) {}
    SendSide(const SendSide&) = delete;
    SendSide& operator=(const SendSide&) = delete;
    ~SendSide() {
        {
            std::lock_guard lock(state->mutex);
            state->closed = true;
        }
        state->changed.notify_all();
    }
};

}  // namespace watch_detail

template <class T>
class WatchReceiver {
public:
    // The current value; it counts as seen from now on.
    T get() {
        std::lock_guard lock(state_->mutex);
        seen_ = state_->version;
        return state_->value;
    }

    bool has_changed() const {
        std::lock_guard lock(state_->mutex);
        return state_->version != seen_;
    }

    bool is_closed() const {
        std::lock_guard lock(state_->mutex);
        return state_->closed;
    }

    // Waits until a value this receiver has not seen is current, and marks it
    // seen. A change made before the sender went away is still reported.
    WatchStatus wait_changed(std::stop_token stop = {}) {
        std::unique_lock lock(state_->mutex);
        const bool ready = state_->changed.wait(
            lock, stop, [&] { return state_->version != seen_ || state_->closed; });
        if (!ready) return WatchStatus::stopped;
        if (state_->version == seen_) return WatchStatus::closed;
        seen_ = state_->version;
        return WatchStatus::changed;
    }

private:
    template <class>
    friend class Watch;

    WatchReceiver(std::shared_ptr<watch_detail::State<T>> state, std::uint64_t seen)
        : state_(std::move(state)), seen_(seen) {}

    std::shared_ptr<watch_detail::State<T>> state_;
    std::uint64_t seen_;  // the version this receiver last saw
};

// The sending side. Copies are further senders of the same cell.
template <class T>
class Watch {
public:
    explicit Watch(T initial)
        : sender_(std::make_shared<watch_detail::SendSide<T>>(
              std::make_shared<watch_detail::State<T>>(std::move(initial)))) {}

    void send(T value) {
        auto& state = *sender_->state;
        {
            std::lock_guard lock(state.mutex);
            state.value = std::move(value);
            ++state.version;
        }
        state.changed.notify_all();
    }

    T get() const {
        auto& state = *sender_->state;
        std::lock_guard lock(state.mutex);
        return state.value;
    }

    // A receiver that has seen the current value and waits for the next one.
    WatchReceiver<T> subscribe() const {
        auto state = sender_->state;
        std::uint64_t version = 0;
        {
            std::lock_guard lock(state->mutex);
            version = state->version;
        }
        return WatchReceiver<T>(std::move(state), version);
    }

private:
    std::shared_ptr<watch_detail::SendSide<T>> sender_;
};

}  // namespace vostrel
