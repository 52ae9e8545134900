#include "app/book_risk_commands.hpp"

#include <optional>
#include <string>

#include "core/command_args.hpp"
#include "engine/risk/book_risk_view.hpp"

namespace vostrel::app {

void register_book_risk_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state) {
    dispatcher.register_handler(
        "risk_book", [state](const CommandContext& context, const nlohmann::json& args) -> Result<nlohmann::json> {
            auto symbol = ArgsReader(context.command, args).optional<std::string>("symbol");
            if (!symbol) return std::unexpected(symbol.error());
            auto view = risk::book_risk(*state->engine, *symbol);
            if (!view) return std::unexpected(view.error());
            return nlohmann::json(risk::book_risk_view_json(*view));
        });
}

}  // namespace vostrel::app
