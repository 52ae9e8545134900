#pragma once
// The trade page's commands on open positions and pending orders:
// "close_position", "modify_position", "close_all", "cancel_pending_orders"
// "get_account" and "get_positions". Each submits one request with the source "manual",
// waits for the terminal and answers with its reply (an ERR reply too).

#include <cstdint>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "app/app_state.hpp"
#include "app/command_dispatcher.hpp"
#include "core/result.hpp"
#include "engine/bridge/wire_reply.hpp"
#include "engine/bridge/wire_request.hpp"
#include "engine/core/engine.hpp"

namespace vostrel::app {

// The terminal's reply, or the engine's sentence for why there is none.
Result<bridge::Ack> submit_manual_request(engine::Engine& engine, const bridge::EaRequest& request);

// The reply as the page reads it: "status", "kind", "detail", "req_id",
// "fields", "records", "raw".
nlohmann::json reply_to_response(const bridge::Ack& reply);

// A stop and target change; a present level must be a finite price of 0 or more.
Result<bridge::EaRequest> modify_request(std::int64_t ticket, std::optional<double> sl, std::optional<double> tp);

// The state is kept alive by the handlers for the dispatcher's life.
void register_position_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state);

}  // namespace vostrel::app
