#pragma once
// A channel for exactly one value, from one sender to one receiver. A value is
// never lost silently: either the receiver gets it, or the send fails and hands
// it back. Closing the receiver decides that race under one lock, so after
// close() the value is either already held (and try_recv returns it) or every
// later send fails.

#include <chrono>
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <variant>

#include "core/channel_status.hpp"

namespace vostrel {

// What a one-shot receive hands back: the value; Closed when the sender went
// away without sending, the value was already taken, or the receiver was
// closed with nothing held; Empty when nothing is there yet (try_recv, a time
// limit, or a requested stop).
template <class T>
using OneShotRecv = std::variant<T, Closed, Empty>;

template <class T>
class OneShotSender;
template <class T>
class OneShotReceiver;
template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> oneshot();

namespace oneshot_detail {

template <class T>
struct State {
    std::mutex mutex;
    std::condition_variable_any arrived;
    std::optional<T> value;
    bool sender_done = false;      // sent, or the sender went away
    bool receiver_closed = false;  // closed, or the receiver went away

    bool settled() const { return value.has_value() || sender_done || receiver_closed; }

    // Under the lock, once settled.
    OneShotRecv<T> take() {
        if (!value) return Closed{};
        OneShotRecv<T> result(std::in_place_index<0>, std::move(*value));
        value.reset();
        return result;
    }
};

}  // namespace oneshot_detail

template <class T>
class OneShotSender {
public:
    OneShotSender(OneShotSender&&) noexcept = default;
    OneShotSender& operator=(OneShotSender&& other) noexcept {
        if (this != &other) {
            finish();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    OneShotSender(const OneShotSender&) = delete;
    OneShotSender& operator=(const OneShotSender&) = delete;
    ~OneShotSender() { finish(); }

    // Delivers the value, or hands it back when the receiver is gone or
    // closed, or a value was already sent.
    std::expected<void, T> send(T value) {
        if (!state_) return std::unexpected<T>(std::move(value));
        {
            std::lock_guard lock(state_->mutex);
            if (state_->receiver_closed || state_->sender_done) return std::unexpected<T>(std::move(value));
            state_->value.emplace(std::move(value));
            state_->sender_done = true;
        }
        state_->arrived.notify_all();
        return {};
    }

    // True when a send could no longer be delivered.
    bool is_closed() const {
        if (!state_) return true;
        std::lock_guard lock(state_->mutex);
        return state_->receiver_closed || state_->sender_done;
    }

private:
    friend std::pair<OneShotSender<T>, OneShotReceiver<T>> oneshot<T>();

    explicit OneShotSender(std::shared_ptr<oneshot_detail::State<T>> state) : state_(std::move(state)) {}

    void finish() {
        if (!state_) return;
        {
            std::lock_guard lock(state_->mutex);
            state_->sender_done = true;
        }
        state_->arrived.notify_all();
        state_.reset();
    }

    std::shared_ptr<oneshot_detail::State<T>> state_;
};

template <class T>
class OneShotReceiver {
public:
    OneShotReceiver(OneShotReceiver&&) noexcept = default;
    OneShotReceiver& operator=(OneShotReceiver&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    OneShotReceiver(const OneShotReceiver&) = delete;
    OneShotReceiver& operator=(const OneShotReceiver&) = delete;
    ~OneShotReceiver() { release(); }

    OneShotRecv<T> try_recv() {
        if (!state_) return Closed{};
        std::lock_guard lock(state_->mutex);
        if (!state_->settled()) return Empty{};
        return state_->take();
    }

    // Waits for the value or the sender's end; Empty when `stop` is requested first.
    OneShotRecv<T> recv(std::stop_token stop = {}) {
        if (!state_) return Closed{};
        std::unique_lock lock(state_->mutex);
        if (!state_->arrived.wait(lock, stop, [&] { return state_->settled(); })) return Empty{};
        return state_->take();
    }

    // As recv, but Empty once `deadline` has passed with nothing settled.
    template <class Clock, class Duration>
    OneShotRecv<T> recv_until(std::stop_token stop, std::chrono::time_point<Clock, Duration> deadline) {
        if (!state_) return Closed{};
        std::unique_lock lock(state_->mutex);
        if (!state_->arrived.wait_until(lock, stop, deadline, [&] { return state_->settled(); })) return Empty{};
        return state_->take();
    }

    template <class Rep, class Period>
    OneShotRecv<T> recv_for(std::stop_token stop, std::chrono::duration<Rep, Period> timeout) {
        return recv_until(stop, std::chrono::steady_clock::now() + timeout);
    }

    // Refuses any later send; a value sent before stays for try_recv.
    void close() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->receiver_closed = true;
    }

private:
    // Going away: close, and drop a value nobody will read.
    void release() {
        if (!state_) return;
        std::optional<T> dropped;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_closed = true;
            dropped.swap(state_->value);
        }
        state_.reset();
    }

    friend std::pair<OneShotSender<T>, OneShotReceiver<T>> oneshot<T>();

    explicit OneShotReceiver(std::shared_ptr<oneshot_detail::State<T>> state) : state_(std::move(state)) {}

    std::shared_ptr<oneshot_detail::State<T>> state_;
};

template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> oneshot() {
    auto state = std::make_shared<oneshot_detail::State<T>>();
    return {OneShotSender<T>(state), OneShotReceiver<T>(state)};
}

}  // namespace vostrel
