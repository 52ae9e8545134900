#pragma once
// The page commands of the terms of use: terms_status and accept_terms.
// Both are synchronous.

#include <memory>

#include "agents/terms/terms_acceptance.hpp"
#include "app/app_state.hpp"
#include "app/command_call.hpp"
#include "app/command_dispatcher.hpp"

namespace vostrel::app {

// The status as the page reads it, keys in their fixed order.
AnswerJson terms_status_json(const terms::TermsStatus& status);

// The state is kept alive by the handlers for the dispatcher's life.
void register_terms_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state,
                             terms::TermsClock clock = [] { return std::chrono::system_clock::now(); });

}  // namespace vostrel::app
