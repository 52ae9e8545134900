#include "app/symbol_commands.hpp"

#include <utility>

#include "agents/bars/symbol_catalogue.hpp"

namespace vostrel::app {

void register_symbol_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state) {
    dispatcher.register_handler(
        "broker_symbols", [state = std::move(state)](const CommandContext&, const nlohmann::json&) -> Result<AnswerJson> {
            auto catalogue = bars::fetch_broker_symbols(*state->engine);
            if (!catalogue) return std::unexpected(std::move(catalogue).error());
            return bars::broker_symbols_json(*catalogue);
        });
}

}  // namespace vostrel::app
