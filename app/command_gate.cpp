#include "app/command_gate.hpp"

namespace vostrel::app {

void CommandGate::accept(CommandCall call) {
    {
        std::lock_guard lock(mutex_);
        if (!open_) {
            waiting_.push_back(std::move(call));
            return;
        }
    }
    next_(std::move(call));
}

void CommandGate::open() {
    std::lock_guard lock(mutex_);
    // Handing the waiting calls on under the lock keeps them ahead of any
    // call that arrives while the gate opens.
    for (auto& call : waiting_) next_(std::move(call));
    waiting_.clear();
    open_ = true;
}

}  // namespace vostrel::app
