#pragma once
// The page commands of trading accounts and the reporting scope:
// trading_accounts, vostrel_account_rename, vostrel_account_kind,
// vostrel_account_archive, vostrel_account_resolve, reporting_account,
// reporting_account_set, legacy_mapping_plan, legacy_mapping_apply,
// legacy_mapping_revert, legacy_mapping_dismiss and set_vostrel_account.
// All are synchronous.

#include <memory>
#include <string_view>

#include "app/app_state.hpp"
#include "app/command_dispatcher.hpp"
#include "core/result.hpp"

namespace vostrel::app {

inline constexpr std::size_t kMaxAccountNumberChars = 20;

// The account number the app trades: digits only, at most 20, blank clears
// it. Saved with the settings; the engine is told only after a good save.
Result<void> set_vostrel_account(AppState& state, std::string_view account);

// The state is kept alive by the handlers for the dispatcher's life.
void register_account_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state);

}  // namespace vostrel::app
