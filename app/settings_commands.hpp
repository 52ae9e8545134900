#pragma once
// Page commands of the settings file itself.

#include <memory>

#include "app/app_state.hpp"
#include "app/command_dispatcher.hpp"

namespace vostrel::app {

void register_settings_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state);

}  // namespace vostrel::app
