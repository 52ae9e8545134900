#pragma once
// The road from a window's command call to its one answer: the per-window
// allow-list, the exact name match against the catalogue, and the hand-over
// to the synchronous executor or the asynchronous pool.

#include <concepts>
#include <functional>
#include <stop_token>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/command_call.hpp"
#include "app/command_executor.hpp"
#include "core/result.hpp"

namespace vostrel::app {

// What a handler knows about the call besides its arguments.
struct CommandContext {
    std::string_view command;  // the catalogue name
    std::string_view label;    // the calling window
    std::stop_token stop;      // stopped when the program quits; long waits wake on it
};

// Decodes its arguments, does the work and returns the JSON answer or the
// trader's sentence. Null stands for "nothing". The answer's keys reach the
// page in the order the handler built them.
using CommandHandler =
    std::function<Result<AnswerJson>(const CommandContext&, const nlohmann::json& args)>;

// Anything callable as a handler that answers with either JSON kind: an
// answer built as sorted nlohmann::json keeps its sorted order.
template <class F>
concept CommandHandlerLike =
    std::invocable<F&, const CommandContext&, const nlohmann::json&> &&
    (std::same_as<std::invoke_result_t<F&, const CommandContext&, const nlohmann::json&>, Result<AnswerJson>> ||
     std::same_as<std::invoke_result_t<F&, const CommandContext&, const nlohmann::json&>, Result<nlohmann::json>>);

class CommandDispatcher {
public:
    // The executor must outlive the dispatcher's use.
    explicit CommandDispatcher(CommandExecutor& executor);

    // Done while the program is being built, before any call is handed in.
    // A name outside the catalogue, an empty handler or a second one for the
    // same name is a programming error: fault().
    void register_handler(std::string_view name, CommandHandler handler);

    template <CommandHandlerLike F>
        requires(!std::same_as<std::remove_cvref_t<F>, CommandHandler>)
    void register_handler(std::string_view name, F&& handler) {
        using Answer = std::invoke_result_t<F&, const CommandContext&, const nlohmann::json&>;
        if constexpr (requires { static_cast<bool>(handler); }) {
            if (!static_cast<bool>(handler)) return register_handler(name, CommandHandler{});
        }
        if constexpr (std::same_as<Answer, Result<AnswerJson>>) {
            register_handler(name, CommandHandler(std::forward<F>(handler)));
        } else {
            register_handler(name, CommandHandler([inner = std::forward<F>(handler)](
                                                      const CommandContext& context,
                                                      const nlohmann::json& args) mutable -> Result<AnswerJson> {
                Result<nlohmann::json> answer = inner(context, args);
                if (!answer) return std::unexpected(std::move(answer).error());
                return AnswerJson(std::move(*answer));
            }));
        }
    }

    // Entry for the page server: never blocks on command work, answers every
    // call exactly once ("Command {cmd} not found" for a name nobody handles).
    void dispatch(CommandCall call);
    CommandSink sink();

    // The window allow-list. True when the call was answered or handed on;
    // false (call untouched) only when no handler exists for the name.
    bool command_window_guard(CommandCall& call);

    // Hands an allowed call to its handler's executor. True when a handler took
    // the call (it is moved from), false (call untouched) otherwise.
    bool command_dispatcher(CommandCall& call);

private:
    CommandExecutor& executor_;
    std::vector<CommandHandler> handlers_;  // by catalogue position
};

}  // namespace vostrel::app
