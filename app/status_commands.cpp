#include "app/status_commands.hpp"

#include <cstdint>
#include <optional>
#include <utility>

#include "app/command_history.hpp"
#include "app/status_view.hpp"
#include "core/command_args.hpp"

namespace vostrel::app {
namespace {

// Each row through `to_json`, as one array.
template <class Rows, class ToJson>
AnswerJson json_array(const Rows& rows, ToJson to_json) {
    AnswerJson array = AnswerJson::array();
    for (const auto& row : rows) array.push_back(to_json(row));
    return array;
}

}  // namespace

std::string get_bridge_key(settings::SettingsCell& settings) {
    return settings::lock_settings(settings)->api_key;
}

void register_status_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state) {
    dispatcher.register_handler(
        "get_status", [state](const CommandContext&, const nlohmann::json&) -> Result<AnswerJson> {
            return status_json(*state);
        });
    dispatcher.register_handler(
        "get_bridge_key", [state](const CommandContext&, const nlohmann::json&) -> Result<AnswerJson> {
            return AnswerJson(get_bridge_key(state->settings));
        });
    dispatcher.register_handler(
        "recent_commands", [state](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            auto limit = ArgsReader(context.command, args).optional<std::uint32_t>("limit");
            if (!limit) return std::unexpected(limit.error());
            auto rows = recent_commands(*state->engine, limit->value_or(kRecentCommandsDefault));
            if (!rows) return std::unexpected(rows.error());
            return json_array(*rows, command_row_json);
        });
    dispatcher.register_handler(
        "unresolved_commands", [state](const CommandContext&, const nlohmann::json&) -> Result<AnswerJson> {
            auto rows = unresolved_commands(*state->engine);
            if (!rows) return std::unexpected(rows.error());
            return json_array(*rows, unresolved_command_json);
        });
    dispatcher.register_handler(
        "review_unresolved_command",
        [state](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            auto id = ArgsReader(context.command, args).required<std::string>("id");
            if (!id) return std::unexpected(id.error());
            auto changed = review_unresolved_command(*state->engine, *id);
            if (!changed) return std::unexpected(changed.error());
            return AnswerJson(*changed);
        });
}

}  // namespace vostrel::app
