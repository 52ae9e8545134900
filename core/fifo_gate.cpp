#include "core/fifo_gate.hpp"

#include <algorithm>

namespace vostrel {

FifoGate::Permit& FifoGate::Permit::operator=(Permit&& other) noexcept {
    if (this != &other) {
        release();
        state_ = std::move(other.state_);
    }
    return *this;
}

void FifoGate::Permit::release() {
    if (!state_) return;
    {
        std::lock_guard lock(state_->mutex);
        state_->held = false;
    }
    // Every waiter checks whether it is now first in line.
    state_->turn.notify_all();
    state_.reset();
}

FifoGate::FifoGate() : state_(std::make_shared<fifo_gate_detail::State>()) {}

std::optional<FifoGate::Permit> FifoGate::acquire(std::stop_token stop) {
    auto& state = *state_;
    std::unique_lock lock(state.mutex);
    if (!state.held && state.waiters.empty()) {
        state.held = true;
        return Permit(state_);
    }
    const std::uint64_t ticket = state.next_ticket++;
    state.waiters.push_back(ticket);
    const bool my_turn =
        state.turn.wait(lock, stop, [&] { return !state.held && state.waiters.front() == ticket; });
    if (my_turn) {
        state.waiters.pop_front();
        state.held = true;
        return Permit(state_);
    }
    state.waiters.erase(std::find(state.waiters.begin(), state.waiters.end(), ticket));
    lock.unlock();
    // Whoever stood behind this caller may be first now.
    state.turn.notify_all();
    return std::nullopt;
}

std::optional<FifoGate::Permit> FifoGate::try_acquire() {
    std::lock_guard lock(state_->mutex);
    if (state_->held || !state_->waiters.empty()) return std::nullopt;
    state_->held = true;
    return Permit(state_);
}

std::size_t FifoGate::waiting() const {
    std::lock_guard lock(state_->mutex);
    return state_->waiters.size();
}

}  // namespace vostrel
