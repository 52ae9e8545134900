#include "agents/history/app_kv.hpp"

#include "core/text_utf8.hpp"

namespace vostrel::history {

Result<std::optional<std::string>> app_kv_get_conn(sql::Connection& db, std::string_view key) {
    // typeof() tells a text value from a blob or number that reads as text.
    auto row = db.query_one(
        "SELECT v, typeof(v) FROM app_kv WHERE k = ?1",
        [&](const sql::Row& r) -> Result<std::string> {
            if (r.text(1) != "text") {
                return fail("The value of \"" + std::string(key) + "\" in app_kv is " + r.text(1) +
                            ", not text.");
            }
            std::string value = r.text(0);
            if (!text::is_valid_utf8(value)) {
                return fail("The value of \"" + std::string(key) + "\" in app_kv is not valid UTF-8 text.");
            }
            return value;
        },
        key);
    if (!row) return std::unexpected(row.error());
    return *row;
}

std::optional<std::string> app_kv_get(HistoryStore& store, std::string_view key) {
    auto db = lock_history_db(store);
    auto value = app_kv_get_conn(*db, key);
    if (!value) return std::nullopt;
    return *value;
}

Result<void> app_kv_set_conn(sql::Connection& db, std::string_view key, std::string_view value) {
    return db.execute("INSERT OR REPLACE INTO app_kv (k, v) VALUES (?1, ?2)", key, value);
}

void app_kv_set(HistoryStore& store, std::string_view key, std::string_view value) {
    auto db = lock_history_db(store);
    (void)app_kv_set_conn(*db, key, value);
}

Result<void> app_kv_insert_if_absent_conn(sql::Connection& db, std::string_view key, std::string_view value) {
    return db.execute("INSERT OR IGNORE INTO app_kv (k, v) VALUES (?1, ?2)", key, value);
}

Result<void> app_kv_delete_conn(sql::Connection& db, std::string_view key) {
    return db.execute("DELETE FROM app_kv WHERE k = ?1", key);
}

}  // namespace vostrel::history
