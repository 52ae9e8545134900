#include "app/blackout_commands.hpp"

#include <cstdint>
#include <tuple>

#include "core/command_args.hpp"
#include "core/json_schema.hpp"
#include "engine/risk/blackout_store.hpp"

// The "blackout" argument: an object by key, or the same five values as an
// array in order with at least the first two.
namespace vostrel::json {
template <>
struct Schema<risk::NewBlackout> {
    using B = risk::NewBlackout;
    static constexpr std::string_view name = "NewBlackout";
    static constexpr auto fields = std::tuple{
        required("start_ms", &B::start_ms),
        required("end_ms", &B::end_ms),
        field("symbols", &B::symbols),
        field("reason", &B::reason),
        field("source", &B::source),
    };
};
}  // namespace vostrel::json

namespace vostrel::app {

nlohmann::json blackout_json(const risk::Blackout& blackout) {
    return nlohmann::json{{"id", blackout.id},         {"start_ms", blackout.start_ms},
                          {"end_ms", blackout.end_ms}, {"symbols", blackout.symbols},
                          {"reason", blackout.reason}, {"source", blackout.source}};
}

void register_blackout_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state) {
    dispatcher.register_handler(
        "list_blackouts", [state](const CommandContext&, const nlohmann::json&) -> Result<nlohmann::json> {
            auto listed = risk::list_blackouts(*state->engine);
            if (!listed) return std::unexpected(listed.error());
            nlohmann::json array = nlohmann::json::array();
            for (const auto& blackout : *listed) array.push_back(blackout_json(blackout));
            return array;
        });
    dispatcher.register_handler(
        "add_blackout", [state](const CommandContext& context, const nlohmann::json& args) -> Result<nlohmann::json> {
            auto blackout = ArgsReader(context.command, args).required<risk::NewBlackout>("blackout");
            if (!blackout) return std::unexpected(blackout.error());
            auto id = risk::add_blackout(*state->engine, *blackout);
            if (!id) return std::unexpected(id.error());
            return nlohmann::json(*id);
        });
    dispatcher.register_handler(
        "remove_blackout", [state](const CommandContext& context, const nlohmann::json& args) -> Result<nlohmann::json> {
            auto id = ArgsReader(context.command, args).required<std::int64_t>("id");
            if (!id) return std::unexpected(id.error());
            auto removed = risk::remove_blackout(*state->engine, *id);
            if (!removed) return std::unexpected(removed.error());
            return nlohmann::json(*removed);
        });
}

}  // namespace vostrel::app
