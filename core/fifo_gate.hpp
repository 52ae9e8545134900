#pragma once
// A fair exclusive gate: one holder at a time, waiters admitted strictly in
// the order they arrived. Unlike a mutex it is meant to be held across long
// waits (a network exchange, a pause between requests), so callers that queue
// up behind it are served first come, first served.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

namespace vostrel {

namespace fifo_gate_detail {

struct State {
    std::mutex mutex;
    std::condition_variable_any turn;
    bool held = false;
    std::deque<std::uint64_t> waiters;  // tickets in arrival order
    std::uint64_t next_ticket = 0;
};

}  // namespace fifo_gate_detail

class FifoGate {
public:
    // Holding a permit is holding the gate; it opens when the permit goes away.
    class Permit {
    public:
        Permit(Permit&&) noexcept = default;
        Permit& operator=(Permit&& other) noexcept;
        Permit(const Permit&) = delete;
        Permit& operator=(const Permit&) = delete;
        ~Permit() { release(); }

    private:
        friend class FifoGate;
        explicit Permit(std::shared_ptr<fifo_gate_detail::State> state) : state_(std::move(state)) {}
        void release();

        std::shared_ptr<fifo_gate_detail::State> state_;
    };

    FifoGate();
    FifoGate(const FifoGate&) = delete;
    FifoGate& operator=(const FifoGate&) = delete;

    // Waits for this caller's turn; nothing when `stop` is requested first
    // (the caller then leaves the line without holding up those behind it).
    std::optional<Permit> acquire(std::stop_token stop = {});

    // The gate only when it is open and nobody is waiting for it.
    std::optional<Permit> try_acquire();

    // How many callers are waiting in line.
    std::size_t waiting() const;

private:
    std::shared_ptr<fifo_gate_detail::State> state_;
};

}  // namespace vostrel
