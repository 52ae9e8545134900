#pragma once
// A bounded fan-out channel: every receiver gets its own copy of every item
// sent after it subscribed. A receiver that falls too far behind is told how
// many items it lost and carries on with the oldest one still held; senders
// never wait for slow receivers.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <utility>
#include <variant>

#include "core/channel_status.hpp"

namespace vostrel {

// What a broadcast receive hands back. Empty only comes from try_recv, a
// timed receive that ran out, or a requested stop.
template <class T>
using BroadcastRecv = std::variant<T, Lagged, Closed, Empty>;

namespace broadcast_detail {

template <class T>
struct State {
    explicit State(std::size_t cap) : capacity(cap) {}

    const std::size_t capacity;
    std::mutex mutex;
    std::condition_variable_any changed;
    std::deque<T> items;          // items[i] carries sequence number first_seq + i
    std::uint64_t first_seq = 0;  // sequence number of the oldest item held
    bool closed = false;

    std::uint64_t end_seq() const { return first_seq + items.size(); }

    // Under the lock: the next result for a receiver positioned at `next`, or
    // nothing when it has to wait.
    std::optional<BroadcastRecv<T>> take(std::uint64_t& next) {
        if (next < first_seq) {
            const std::uint64_t skipped = first_seq - next;
            next = first_seq;
            return BroadcastRecv<T>(Lagged{skipped});
        }
        if (next < end_seq()) {
            BroadcastRecv<T> item(std::in_place_index<0>, items[next - first_seq]);
            ++next;
            return item;
        }
        if (closed) return BroadcastRecv<T>(Closed{});
        return std::nullopt;
    }
};

// Shared by all copies of one sender; the last copy gone closes the channel.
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

}  // namespace broadcast_detail

template <class T>
class BroadcastReceiver {
public:
    BroadcastRecv<T> try_recv() {
        std::lock_guard lock(state_->mutex);
        if (auto result = state_->take(next_)) return std::move(*result);
        return Empty{};
    }

    // Waits for the next item, a lag report or the close; Empty when `stop` is requested.
    BroadcastRecv<T> recv(std::stop_token stop = {}) {
        std::unique_lock lock(state_->mutex);
        std::optional<BroadcastRecv<T>> result;
        state_->changed.wait(lock, stop, [&] { return (result = state_->take(next_)).has_value(); });
        if (result) return std::move(*result);
        return Empty{};
    }

    // As recv, but Empty once `timeout` has passed with nothing to report.
    template <class Rep, class Period>
    BroadcastRecv<T> recv_for(std::stop_token stop, std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(state_->mutex);
        std::optional<BroadcastRecv<T>> result;
        state_->changed.wait_for(lock, stop, timeout,
                                 [&] { return (result = state_->take(next_)).has_value(); });
        if (result) return std::move(*result);
        return Empty{};
    }

private:
    template <class>
    friend class Broadcast;

    BroadcastReceiver(std::shared_ptr<broadcast_detail::State<T>> state, std::uint64_t next)
        : state_(std::move(state)), next_(next) {}

    std::shared_ptr<broadcast_detail::State<T>> state_;
    std::uint64_t next_;  // sequence number of the next item this receiver reads
};

// The sending side. Copies are further senders of the same channel; it closes
// when the last one is gone.
template <class T>
class Broadcast {
public:
    static constexpr std::size_t default_capacity = 512;

    explicit Broadcast(std::size_t capacity = default_capacity)
        : sender_(std::make_shared<broadcast_detail::SendSide<T>>(make_state(capacity))) {}

    // Never waits: when the channel is full the oldest item is dropped.
    void send(T value) {
        auto& state = *sender_->state;
        {
            std::lock_guard lock(state.mutex);
            state.items.push_back(std::move(value));
            if (state.items.size() > state.capacity) {
                state.items.pop_front();
                ++state.first_seq;
            }
        }
        state.changed.notify_all();
    }

    // A receiver of every item sent from now on.
    BroadcastReceiver<T> subscribe() const {
        auto state = sender_->state;
        std::uint64_t next = 0;
        {
            std::lock_guard lock(state->mutex);
            next = state->end_seq();
        }
        return BroadcastReceiver<T>(std::move(state), next);
    }

private:
    static std::shared_ptr<broadcast_detail::State<T>> make_state(std::size_t capacity) {
        if (capacity == 0) throw std::invalid_argument("a broadcast channel needs room for at least one item");
        return std::make_shared<broadcast_detail::State<T>>(capacity);
    }

    std::shared_ptr<broadcast_detail::SendSide<T>> sender_;
};

}  // namespace vostrel
