#pragma once
// The trader's changes to the registry: deciding a pending entry (the same
// account as a known one, or its own), and an account's name, kind and
// archive state. Each answers with the account as it now stands or with a
// sentence; the earlier-history account can't be edited.

#include <cstdint>
#include <optional>
#include <string_view>

#include "agents/accounts/trading_account.hpp"
#include "agents/history/history_store.hpp"
#include "core/result.hpp"

namespace vostrel::accounts {

inline constexpr std::size_t kMaxAccountNameChars = 60;

// The account, or "no such trading account" / the earlier-history refusal.
Result<TradingAccount> load_editable_account(history::HistoryStore& store, std::int64_t id);

// The name trimmed, at most 60 characters; an empty one clears it.
Result<TradingAccount> rename_trading_account(history::HistoryStore& store, std::int64_t id, std::string_view name);
// Exactly "", "demo", "live" or "prop".
Result<TradingAccount> set_trading_account_kind(history::HistoryStore& store, std::int64_t id, std::string_view kind);
// Archiving stamps now_ms (again when already archived); restoring clears it.
Result<TradingAccount> archive_trading_account(history::HistoryStore& store, std::int64_t id, bool archived,
                                               std::int64_t now_ms);

// `same_as` empty: the entry becomes its own account; else an alias of that
// candidate. One transaction: a refusal changes nothing.
Result<TradingAccount> resolve_pending_account(history::HistoryStore& store, std::int64_t pending_id,
                                               std::optional<std::int64_t> same_as, std::int64_t now_ms);

}  // namespace vostrel::accounts
