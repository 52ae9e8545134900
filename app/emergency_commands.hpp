#pragma once
// "acknowledge_emergency": the trader accepts the connected account's
// emergency close as finished, so new orders are no longer held by it.

#include <memory>

#include "app/app_state.hpp"
#include "app/command_dispatcher.hpp"

namespace vostrel::app {

// The state is kept alive by the handler for the dispatcher's life.
void register_emergency_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state);

}  // namespace vostrel::app
