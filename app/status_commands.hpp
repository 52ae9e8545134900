#pragma once
// The page commands that show the link and risk status, the bridge key and
// the order log: get_status, get_bridge_key, recent_commands, unresolved_commands and
// review_unresolved_command. All are synchronous.

#include <memory>
#include <string>

#include "agents/settings/settings_save.hpp"
#include "app/app_state.hpp"
#include "app/command_dispatcher.hpp"

namespace vostrel::app {

// A copy of the bridge key the trader enters in the Expert Advisor.
std::string get_bridge_key(settings::SettingsCell& settings);

// The state is kept alive by the handlers for the dispatcher's life.
void register_status_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state);

}  // namespace vostrel::app
