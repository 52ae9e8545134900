#include "app/emergency_commands.hpp"

#include "engine/monitor/emergency.hpp"

namespace vostrel::app {

void register_emergency_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state) {
    dispatcher.register_handler(
        "acknowledge_emergency", [state](const CommandContext&, const nlohmann::json&) -> Result<nlohmann::json> {
            auto stored = engine::acknowledge_emergency(*state->engine);
            if (!stored) return std::unexpected(stored.error());
            return nlohmann::json(*stored);
        });
}

}  // namespace vostrel::app
