#pragma once
// The Markets page's "broker_symbols" command: the broker's whole symbol
// catalogue, fetched afresh from the Expert Advisor on every call.

#include <memory>

#include "app/app_state.hpp"
#include "app/command_dispatcher.hpp"

namespace vostrel::app {

void register_symbol_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state);

}  // namespace vostrel::app
