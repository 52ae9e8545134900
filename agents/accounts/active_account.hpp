#pragma once
// The active account: the trading account whose terminal the journal sync
// last identified, kept as {"id", "login", "at_ms"} under the app key
// "active_account". It is replaced whole and never deleted.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "agents/history/history_store.hpp"

namespace vostrel::accounts {

struct Active {
    std::int64_t id = 0;
    std::string login;
    std::int64_t at_ms = 0;
    friend bool operator==(const Active&, const Active&) = default;
};

// A failed write is dropped: the previous record stays in effect.
void set_active_account(history::HistoryStore& store, std::int64_t id, std::string_view login, std::int64_t at_ms);

// Nothing for no record, one that is not the object above, or a store failure.
std::optional<Active> active_account_id(history::HistoryStore& store);
std::optional<Active> parse_active(std::string_view text);

// The active account's id while `login` (trimmed) is exactly its login;
// nothing for no or an empty login, another login or no record.
std::optional<std::int64_t> active_account_id_for(history::HistoryStore& store,
                                                  std::optional<std::string_view> login);

}  // namespace vostrel::accounts
