#pragma once
// Commands are served only once the start-up has finished: calls that arrive
// earlier wait here and go on, in arrival order, when the gate opens.

#include <mutex>
#include <vector>

#include "app/command_call.hpp"

namespace vostrel::app {

class CommandGate {
public:
    explicit CommandGate(CommandSink next) : next_(std::move(next)) {}

    void accept(CommandCall call);
    void open();
    CommandSink sink() {
        return [this](CommandCall call) { accept(std::move(call)); };
    }

private:
    std::mutex mutex_;
    bool open_ = false;
    std::vector<CommandCall> waiting_;
    CommandSink next_;
};

}  // namespace vostrel::app
