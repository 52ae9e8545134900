#pragma once
// The one document of the Trading accounts page: every account with its
// label, counts, aliases and active flag; the active record; the pending
// entries with their candidates; the earlier history with its evidence,
// dismissal state and assignment log. It never fails: a part that can't be
// read comes back empty, zero or null.

#include <cstdint>
#include <map>
#include <string_view>

#include "agents/history/history_store.hpp"
#include "core/json_value.hpp"

namespace vostrel::accounts {

// (account id, count) rows of `sql` as a map; empty when the query fails.
std::map<std::int64_t, std::int64_t> count_by_account(history::HistoryStore& store, std::string_view sql);

// Each read takes the store lock by itself.
json::OrderedValue accounts_overview(history::HistoryStore& store);

}  // namespace vostrel::accounts
