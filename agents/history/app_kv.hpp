#pragma once
// The key-value table `app_kv` (k TEXT PRIMARY KEY, v TEXT NOT NULL): small
// state, markers and JSON records of every feature. A key is absent or holds
// text, possibly empty. Keys in use are listed in app_kv_keys.hpp.

#include <optional>
#include <string>
#include <string_view>

#include "agents/history/history_store.hpp"
#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::history {

// The value written for a marker key.
inline constexpr std::string_view kKvMarker = "1";

// Locks the store for one read. Absent key and any failure alike give nothing.
std::optional<std::string> app_kv_get(HistoryStore& store, std::string_view key);

// Locks the store and inserts or replaces the value; a failed write is
// dropped and the old value stays.
void app_kv_set(HistoryStore& store, std::string_view key, std::string_view value);

// On a connection the caller already holds (locked, or inside a transaction).
// Nothing only for an absent key; a value that is not text is an error.
Result<std::optional<std::string>> app_kv_get_conn(sql::Connection& db, std::string_view key);
Result<void> app_kv_set_conn(sql::Connection& db, std::string_view key, std::string_view value);
// For keys whose first value is kept: a present key keeps its value.
Result<void> app_kv_insert_if_absent_conn(sql::Connection& db, std::string_view key, std::string_view value);
Result<void> app_kv_delete_conn(sql::Connection& db, std::string_view key);

}  // namespace vostrel::history
