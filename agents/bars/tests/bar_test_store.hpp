#pragma once
// A history store in memory at the current schema, for the bar tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "agents/bars/bar_store.hpp"
#include "agents/history/history_store.hpp"
#include "agents/history/migrate.hpp"
#include "core/sqlite.hpp"

namespace vostrel::bars::testing {

inline history::SharedHistoryStore memory_history_store() {
    auto db = sql::Connection::open(":memory:");
    EXPECT_TRUE(db) << db.error().message;
    auto migrated = history::migrate_history(*db, 0);
    EXPECT_TRUE(migrated) << migrated.error().message;
    return history::make_history_store(std::move(*db));
}

// Runs one or more statements under the lock; a failure fails the test.
inline void exec(history::HistoryStore& store, const std::string& sql) {
    auto guard = history::lock_history_db(store);
    auto done = guard->exec(sql);
    ASSERT_TRUE(done) << done.error().message << "\n" << sql;
}

// One integer read under the lock, for checking what a write left behind.
inline std::int64_t scalar(history::HistoryStore& store, const std::string& sql) {
    auto guard = history::lock_history_db(store);
    auto value = guard->query_one(sql, [](const sql::Row& row) { return row.int64(0); });
    EXPECT_TRUE(value && *value) << sql;
    return value && *value ? **value : -1;
}

inline Bar bar(std::string time, double open, double high, double low, double close, double volume = 0.0) {
    return Bar{std::move(time), open, high, low, close, volume};
}

}  // namespace vostrel::bars::testing
