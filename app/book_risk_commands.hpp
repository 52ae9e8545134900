#pragma once
// The risk page's "risk_book": the open book valued from a terminal
// snapshot (or the one taken less than 10 seconds ago), with the open-risk
// limits beside it.

#include <memory>

#include "app/app_state.hpp"
#include "app/command_dispatcher.hpp"

namespace vostrel::app {

// The state is kept alive by the handler for the dispatcher's life.
void register_book_risk_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state);

}  // namespace vostrel::app
