#pragma once
// The Connect page's MetaTrader setup commands: setup_status, install_ea,
// update_eas, add_hosts_entry and connect_one_click.

#include <memory>
#include <optional>

#include "agents/ea_setup/setup_env.hpp"
#include "agents/ea_setup/setup_status.hpp"
#include "app/app_state.hpp"
#include "app/command_dispatcher.hpp"

namespace vostrel::app {

// What the setup commands share for the program's life.
struct EaSetup {
    ea_setup::SetupEnv env;
    std::shared_ptr<ea_setup::SetupStatusCache> cache = std::make_shared<ea_setup::SetupStatusCache>();
};

// The host name, configured port and listening port as they are now.
ea_setup::StatusInputs setup_status_inputs(AppState& state);

// For the health checks: a record at most 45 seconds old, else nothing while
// one background computation refreshes it.
std::optional<ea_setup::SetupStatus> cached_setup_status(std::shared_ptr<AppState> state,
                                                         const std::shared_ptr<const EaSetup>& setup);

void register_ea_setup_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state,
                                std::shared_ptr<const EaSetup> setup);

}  // namespace vostrel::app
