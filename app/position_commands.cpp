#include "app/position_commands.hpp"

#include <cmath>
#include <utility>

#include "core/command_args.hpp"
#include "engine/core/engine_event.hpp"
#include "engine/core/submit_order.hpp"

namespace vostrel::app {
namespace {

bool is_price(std::optional<double> level) { return !level || (std::isfinite(*level) && *level >= 0.0); }

// Submits the request the arguments make and answers with the reply.
template <class MakeRequest>
CommandHandler position_handler(std::shared_ptr<AppState> state, MakeRequest make_request) {
    return [state, make_request](const CommandContext& context, const nlohmann::json& args) -> Result<nlohmann::json> {
        Result<bridge::EaRequest> request = make_request(ArgsReader(context.command, args));
        if (!request) return std::unexpected(request.error());
        auto reply = submit_manual_request(*state->engine, *request);
        if (!reply) return std::unexpected(reply.error());
        return reply_to_response(*reply);
    };
}

bridge::EaRequest close_every(bridge::CloseScope scope) {
    return bridge::request::CloseAll{std::nullopt, scope, 0.0, 0.0, 0};
}

}  // namespace

Result<bridge::Ack> submit_manual_request(engine::Engine& engine, const bridge::EaRequest& request) {
    auto reply = engine::submit_order(engine, std::nullopt, request, "manual");
    if (!reply) return fail(reply.error().text());
    return std::move(*reply);
}

nlohmann::json reply_to_response(const bridge::Ack& reply) { return nlohmann::json(engine::ack_json(reply)); }

Result<bridge::EaRequest> modify_request(std::int64_t ticket, std::optional<double> sl, std::optional<double> tp) {
    if (!is_price(sl) || !is_price(tp)) return fail("prices must be positive numbers");
    return bridge::request::Modify{ticket, sl, tp};
}

void register_position_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state) {
    dispatcher.register_handler(
        "close_position", position_handler(state, [](const ArgsReader& args) -> Result<bridge::EaRequest> {
            auto ticket = args.required<std::int64_t>("ticket");
            if (!ticket) return std::unexpected(ticket.error());
            auto lots = args.optional<double>("lots");
            if (!lots) return std::unexpected(lots.error());
            return bridge::request::ClosePartial{*ticket, lots->value_or(bridge::request::kWholePositionLots)};
        }));
    dispatcher.register_handler(
        "modify_position", position_handler(state, [](const ArgsReader& args) -> Result<bridge::EaRequest> {
            auto ticket = args.required<std::int64_t>("ticket");
            if (!ticket) return std::unexpected(ticket.error());
            auto sl = args.optional<double>("sl");
            if (!sl) return std::unexpected(sl.error());
            auto tp = args.optional<double>("tp");
            if (!tp) return std::unexpected(tp.error());
            return modify_request(*ticket, *sl, *tp);
        }));
    dispatcher.register_handler("close_all",
                                position_handler(state, [](const ArgsReader&) -> Result<bridge::EaRequest> {
                                    return close_every(bridge::CloseScope::Open);
                                }));
    dispatcher.register_handler("cancel_pending_orders",
                                position_handler(state, [](const ArgsReader&) -> Result<bridge::EaRequest> {
                                    return close_every(bridge::CloseScope::Pending);
                                }));
    dispatcher.register_handler("get_account",
                                position_handler(state, [](const ArgsReader&) -> Result<bridge::EaRequest> {
                                    return bridge::request::Account{};
                                }));
    dispatcher.register_handler("get_positions",
                                position_handler(state, [](const ArgsReader&) -> Result<bridge::EaRequest> {
                                    return bridge::request::Positions{};
                                }));
}

}  // namespace vostrel::app
