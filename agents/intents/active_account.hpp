#pragma once
// The trading account an order is stamped with: the active account the
// journal sync last identified, but only while its login is the one the
// engine is connected to.

#include <cstdint>
#include <optional>
#include <string_view>

#include "agents/history/history_store.hpp"

namespace vostrel::intents {

// Takes the store lock for its one read. Nothing for no login, an empty
// one, no or an unreadable record, another login or a store failure.
std::optional<std::int64_t> active_account_id_for(history::HistoryStore& store, std::optional<std::string_view> login);

}  // namespace vostrel::intents
