#pragma once
// The page commands of the trader's news blackouts: "list_blackouts",
// "add_blackout" and "remove_blackout". All are synchronous.

#include <memory>

#include <nlohmann/json.hpp>

#include "app/app_state.hpp"
#include "app/command_dispatcher.hpp"
#include "engine/risk/blackout.hpp"

namespace vostrel::app {

// "id", "start_ms", "end_ms", "symbols", "reason", "source".
nlohmann::json blackout_json(const risk::Blackout& blackout);

// The state is kept alive by the handlers for the dispatcher's life.
void register_blackout_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state);

}  // namespace vostrel::app
