#pragma once
// The data upgrades of steps 48, 64 and 66 convert records through features
// this program does not have yet (own rule versions, trade identity
// conflicts, strategy records). A database with nothing to convert, as every
// new one, passes them; one with records to convert fails the step with a
// sentence saying so, and stays at the version before it.

#include <memory>

#include "agents/history/migrate.hpp"

namespace vostrel::history {

std::unique_ptr<StepHooks> rule_version_upgrade_hooks();      // step 48
std::unique_ptr<StepHooks> identity_review_hooks();           // step 64
std::unique_ptr<StepHooks> strategy_entry_recovery_hooks();   // step 66

}  // namespace vostrel::history
