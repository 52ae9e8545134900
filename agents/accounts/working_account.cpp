#include "agents/accounts/working_account.hpp"

#include "agents/accounts/active_account.hpp"
#include "agents/accounts/reporting_scope.hpp"
#include "agents/accounts/trading_account.hpp"
#include "core/text_unicode.hpp"

namespace vostrel::accounts {
namespace {

std::string configured_login(settings::SettingsCell& settings) {
    const std::string copied = settings::lock_settings(settings)->vostrel_account;
    return std::string(text::trim(copied));
}

}  // namespace

WorkingAccount working_account(history::HistoryStore& store, settings::SettingsCell& settings) {
    if (const auto active = active_account_id(store)) return {active->id, ""};
    return {kLegacyAccountId, configured_login(settings)};
}

WorkingAccount current_trading_account(history::HistoryStore& store, settings::SettingsCell& settings) {
    const AccountScope scope = account_scope_resolve(store);
    if (scope.only && scope.only->size() == 1) return {scope.only->front(), ""};
    return working_account(store, settings);
}

}  // namespace vostrel::accounts
