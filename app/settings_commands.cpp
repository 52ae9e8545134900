#include "app/settings_commands.hpp"

#include "agents/settings/settings_reset_store.hpp"
#include "core/json_schema.hpp"

namespace vostrel::app {

void register_settings_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state) {
    // The notice that the settings file could not be read, handed to the page once.
    dispatcher.register_handler("settings_reset_notice",
                                [state](const CommandContext&, const nlohmann::json&) -> Result<AnswerJson> {
                                    const auto notice = settings::take_settings_reset_notice(*state->history);
                                    if (!notice) return AnswerJson(nullptr);
                                    return AnswerJson(json::to_tree(*notice));
                                });
}

}  // namespace vostrel::app
