#pragma once
// The one document of the Trading accounts page: every account with its
// label, counts, aliases and active flag; the active record; the pending
// entries with their candidates; the earlier history with its evidence,
// dismissal state and assignment log. It never fails: a part that can't be
// read comes back empty, zero or null.

#include <cstdint>
#include <map>

#include "agents/history/history_store.hpp"
#include "core/json_value.hpp"

namespace vostrel::accounts {

// The active closed trades of each account; empty when the read fails.
std::map<std::int64_t, std::int64_t> trade_counts_by_account(history::HistoryStore& store);

// Each read takes the store lock by itself.
json::OrderedValue accounts_overview(history::HistoryStore& store);

}  // namespace vostrel::accounts
