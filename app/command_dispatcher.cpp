#include "app/command_dispatcher.hpp"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "app/command_catalogue.hpp"
#include "core/fault.hpp"
#include "core/log.hpp"

namespace vostrel::app {
namespace {

constexpr std::string_view kLogTarget = "vostrel_desktop_lib";

// Hands a result to a responder. The responder belongs to the page server;
// a fault there must not take a command thread down with it.
void answer(std::function<void(Result<AnswerJson>)>& respond, std::string_view cmd,
            Result<AnswerJson> result) {
    if (!respond) return;
    auto take = std::exchange(respond, nullptr);
    try {
        take(std::move(result));
    } catch (const std::exception& e) {
        log::error(kLogTarget, "the answer to {} could not be delivered: {}", cmd, e.what());
    } catch (...) {
        log::error(kLogTarget, "the answer to {} could not be delivered", cmd);
    }
}

// A call on its way to a handler. Every call gets exactly one answer: one the
// program drops unrun because it is quitting is told so.
class PendingCall {
public:
    explicit PendingCall(CommandCall call) : call_(std::move(call)) {}
    PendingCall(PendingCall&& other) noexcept
        : call_{std::move(other.call_.label), std::move(other.call_.cmd),
                std::move(other.call_.args), std::exchange(other.call_.respond, nullptr)} {}
    PendingCall& operator=(PendingCall&&) = delete;
    PendingCall(const PendingCall&) = delete;
    PendingCall& operator=(const PendingCall&) = delete;

    ~PendingCall() {
        answer(call_.respond, call_.cmd,
               fail(fmt::format("{} did not run because Vostrel is closing.", call_.cmd)));
    }

    void run(const CommandHandler& handler, std::stop_token stop) {
        const CommandContext context{call_.cmd, call_.label, std::move(stop)};
        Result<AnswerJson> result;
        try {
            result = handler(context, call_.args);
        } catch (const std::exception& e) {
            log::error(kLogTarget, "command {} failed with an exception: {}", call_.cmd, e.what());
            result = internal_error();
        } catch (...) {
            log::error(kLogTarget, "command {} failed with an unknown exception", call_.cmd);
            result = internal_error();
        }
        answer(call_.respond, call_.cmd, std::move(result));
    }

private:
    std::unexpected<Error> internal_error() const {
        return fail(fmt::format("Internal error in {}; the details are in the log.", call_.cmd));
    }

    CommandCall call_;
};

}  // namespace

CommandDispatcher::CommandDispatcher(CommandExecutor& executor)
    : executor_(executor), handlers_(command_catalogue().size()) {}

void CommandDispatcher::register_handler(std::string_view name, CommandHandler handler) {
    const CommandInfo* info = find_command(name);
    if (info == nullptr) {
        fault(fmt::format("a handler was registered for {}, which is not a command", name));
    }
    if (!handler) {
        fault(fmt::format("an empty handler was registered for {}", name));
    }
    CommandHandler& slot = handlers_[command_index(*info)];
    if (slot) {
        fault(fmt::format("a second handler was registered for {}", name));
    }
    slot = std::move(handler);
}

void CommandDispatcher::dispatch(CommandCall call) {
    if (!command_window_guard(call)) {
        answer(call.respond, call.cmd, fail(fmt::format("Command {} not found", call.cmd)));
    }
}

CommandSink CommandDispatcher::sink() {
    return [this](CommandCall call) { dispatch(std::move(call)); };
}

bool CommandDispatcher::command_window_guard(CommandCall& call) {
    if (call.label == "main") return command_dispatcher(call);
    if (call.label == "companion") {
        const CommandInfo* info = find_command(call.cmd);
        if (info != nullptr && info->companion) return command_dispatcher(call);
    }
    log::warn(kLogTarget, "refused {} from the {} window: not one of its commands", call.cmd,
              call.label);
    answer(call.respond, call.cmd, fail(fmt::format("{} is not available in this window", call.cmd)));
    call.args = nullptr;  // released unread
    return true;
}

bool CommandDispatcher::command_dispatcher(CommandCall& call) {
    const CommandInfo* info = find_command(call.cmd);
    if (info == nullptr) return false;
    const CommandHandler& handler = handlers_[command_index(*info)];
    if (!handler) return false;

    auto job = [&handler, pending = PendingCall(std::move(call))](std::stop_token stop) mutable {
        pending.run(handler, std::move(stop));
    };
    if (info->kind == CommandKind::synchronous) {
        executor_.run_sync(std::move(job));
    } else {
        executor_.run_async(std::move(job));
    }
    return true;
}

}  // namespace vostrel::app
