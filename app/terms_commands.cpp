#include "app/terms_commands.hpp"

#include <string>
#include <utility>

#include "core/command_args.hpp"

namespace vostrel::app {

AnswerJson terms_status_json(const terms::TermsStatus& status) {
    AnswerJson answer = AnswerJson::object();
    answer["version"] = status.version;
    answer["text"] = status.text;
    answer["accepted"] = status.accepted;
    answer["accepted_version"] = status.accepted_version;
    answer["accepted_at_ms"] = status.accepted_at_ms;
    return answer;
}

void register_terms_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state,
                             terms::TermsClock clock) {
    dispatcher.register_handler(
        "terms_status", [state](const CommandContext&, const nlohmann::json&) -> Result<AnswerJson> {
            return terms_status_json(terms::terms_status(state->settings));
        });
    dispatcher.register_handler(
        "accept_terms",
        [state, clock = std::move(clock)](const CommandContext& context,
                                          const nlohmann::json& args) -> Result<AnswerJson> {
            auto version = ArgsReader(context.command, args).required<std::string>("version");
            if (!version) return std::unexpected(version.error());
            const terms::TermsContext where{state->settings, state->data_dir, VOSTREL_VERSION, clock};
            auto accepted = terms::accept_terms(where, *version);
            if (!accepted) return std::unexpected(accepted.error());
            return terms_status_json(*accepted);
        });
}

}  // namespace vostrel::app
