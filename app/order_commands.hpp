#pragma once
// The trade page's order commands: "place_order" sends a market order after
// the terms gate, the approach check against the preview's token and the
// entry intent; "preview_order" shows what an order would risk and why it
// would be refused, on a fresh snapshot, without sending it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "agents/intents/approach.hpp"
#include "app/app_state.hpp"
#include "app/command_dispatcher.hpp"
#include "core/result.hpp"
#include "engine/bridge/wire_reply.hpp"
#include "engine/bridge/wire_request.hpp"
#include "engine/core/engine_error.hpp"

namespace vostrel::app {

// The engine's request path (engine::submit_order on the state's engine).
using SubmitRequest = std::function<engine::EngineResult<bridge::Ack>(
    std::optional<std::string> command_id, const bridge::EaRequest& request, std::string_view source)>;

struct PlaceOrderArgs {
    bridge::Side side = bridge::Side::Buy;
    std::string symbol;
    double lots = 0.0;
    std::uint32_t sl_points = 0;
    std::uint32_t tp_points = 0;
    std::optional<intents::ApproachArg> approach;
    std::optional<std::string> approach_token;
};

struct PreviewOrderArgs {
    std::string symbol;
    std::uint32_t sl_points = 0;
    std::optional<double> lots;
    std::optional<bridge::Side> side;
    std::optional<intents::ApproachArg> approach;
};

// The call's arguments; a missing or mistyped one fails "invalid args ...".
Result<PlaceOrderArgs> read_place_order_args(std::string_view command, const nlohmann::json& args);
Result<PreviewOrderArgs> read_preview_order_args(std::string_view command, const nlohmann::json& args);

// The terminal's reply to the order (an ERR reply too), or the sentence why
// it was not placed. The entry intent follows the order in the history store.
Result<nlohmann::json> place_order(AppState& state, const PlaceOrderArgs& args, const SubmitRequest& submit);

// The preview object; fails only when the snapshot or the day tracker
// cannot be had, or the symbol is blank.
Result<nlohmann::json> preview_order(AppState& state, const PreviewOrderArgs& args, const SubmitRequest& submit);

// Both commands, submitting through the state's engine.
void register_order_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state);

}  // namespace vostrel::app
