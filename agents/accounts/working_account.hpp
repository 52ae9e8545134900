#pragma once
// The account a command works on. `working_account`: the active account,
// else the earlier history with the account number from the settings.
// `current_trading_account`: first a reporting scope of exactly one account,
// then the same as `working_account`. The settings lock is held only to copy
// the number, never together with the store lock.

#include <cstdint>
#include <string>

#include "agents/history/history_store.hpp"
#include "agents/settings/settings_save.hpp"

namespace vostrel::accounts {

struct WorkingAccount {
    std::int64_t account_id = 0;
    std::string legacy_login;  // only for the earlier-history account; '' otherwise
    friend bool operator==(const WorkingAccount&, const WorkingAccount&) = default;
};

WorkingAccount working_account(history::HistoryStore& store, settings::SettingsCell& settings);
WorkingAccount current_trading_account(history::HistoryStore& store, settings::SettingsCell& settings);

}  // namespace vostrel::accounts
