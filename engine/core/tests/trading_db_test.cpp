#include "engine/core/trading_db.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/sqlite_transaction.hpp"
#include "core/time.hpp"
#include "engine/core/tests/engine_test_support.hpp"

namespace vostrel::engine {
namespace {

using testing::LogCapture;
using testing::TempFolder;

struct Column {
    std::string name;
    std::string type;
    bool not_null = false;
    std::optional<std::string> default_value;
    int pk = 0;  // position in the primary key, 0 when not part of it
    friend bool operator==(const Column&, const Column&) = default;
};

std::vector<Column> columns_of(sql::Connection& db, const std::string& table) {
    std::vector<Column> columns;
    auto read = db.query_all("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)",
                             [&](const sql::Row& row) {
                                 columns.push_back(Column{row.text(0), row.text(1), row.int64(2) != 0,
                                                          row.optional_text(3), static_cast<int>(row.int64(4))});
                             },
                             table);
    EXPECT_TRUE(read.has_value());
    return columns;
}

std::set<std::string> names_of(sql::Connection& db, std::string_view kind) {
    std::set<std::string> names;
    auto read = db.query_all("SELECT name FROM sqlite_master WHERE type = ?1 AND name NOT LIKE 'sqlite_%'",
                             [&](const sql::Row& row) { names.insert(row.text(0)); }, kind);
    EXPECT_TRUE(read.has_value());
    return names;
}

int version_of(sql::Connection& db) { return db.user_version().value_or(-1); }

// A file brought up to `version` by the first scripts only.
sql::Connection file_at_version(const std::filesystem::path& path, int version) {
    auto db = sql::Connection::open(path);
    EXPECT_TRUE(db.has_value());
    for (int n = 1; n <= version; ++n) EXPECT_TRUE(db->exec(trading_schema_script(n)).has_value()) << n;
    EXPECT_TRUE(db->set_user_version(version).has_value());
    return std::move(*db);
}

TEST(EngineCoreTradingDb, NewFolderGetsTheWholeSchemaAtVersion10) {
    TempFolder folder;
    auto db = open_trading_db(folder.path());
    ASSERT_TRUE(db.has_value()) << db.error().message;
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "trading.db"));
    EXPECT_EQ(version_of(*db), 10);

    using C = Column;
    const std::map<std::string, std::vector<Column>> expected = {
        {"commands",
         {C{"id", "TEXT", false, {}, 1}, C{"source", "TEXT", true, {}, 0}, C{"wire", "TEXT", true, {}, 0},
          C{"state", "TEXT", true, {}, 0}, C{"created_at", "INTEGER", true, {}, 0},
          C{"dispatched_at", "INTEGER", false, {}, 0}, C{"completed_at", "INTEGER", false, {}, 0},
          C{"ack", "TEXT", false, {}, 0}, C{"reviewed_at", "INTEGER", false, {}, 0},
          C{"filled_lots", "REAL", false, {}, 0}, C{"remaining_lots", "REAL", false, {}, 0},
          C{"fill_state", "TEXT", false, {}, 0}, C{"ticket", "INTEGER", false, {}, 0},
          C{"placed_misses", "INTEGER", true, "0", 0}, C{"in_flight_est", "TEXT", false, {}, 0},
          C{"stop_repair", "INTEGER", true, "0", 0}}},
        {"daily_state",
         {C{"day", "TEXT", true, {}, 1}, C{"account", "TEXT", true, {}, 2}, C{"start_equity", "REAL", true, {}, 0},
          C{"loss_halted", "INTEGER", true, "0", 0}}},
        {"blackouts",
         {C{"id", "INTEGER", false, {}, 1}, C{"start_ms", "INTEGER", true, {}, 0}, C{"end_ms", "INTEGER", true, {}, 0},
          C{"symbols", "TEXT", true, "''", 0}, C{"reason", "TEXT", true, "''", 0},
          C{"source", "TEXT", true, "'manual'", 0}, C{"created_at", "INTEGER", true, {}, 0}}},
        {"account_state",
         {C{"account", "TEXT", false, {}, 1}, C{"baseline_equity", "REAL", false, {}, 0},
          C{"hwm_equity", "REAL", false, {}, 0}, C{"week", "TEXT", true, "''", 0},
          C{"week_start_equity", "REAL", false, {}, 0}, C{"max_loss_halted", "INTEGER", true, "0", 0},
          C{"weekly_halted", "INTEGER", true, "0", 0}, C{"paused_until_ms", "INTEGER", false, {}, 0},
          C{"pause_reason", "TEXT", true, "''", 0}, C{"updated_at", "INTEGER", true, {}, 0}}},
        {"emergency_close",
         {C{"account", "TEXT", false, {}, 1}, C{"phase", "TEXT", true, {}, 0}, C{"state", "TEXT", true, {}, 0},
          C{"updated_at", "INTEGER", true, {}, 0}}},
        {"protection_checks",
         {C{"account", "TEXT", true, {}, 1}, C{"ticket", "INTEGER", true, {}, 2}, C{"symbol", "TEXT", true, "''", 0},
          C{"side", "TEXT", true, "''", 0}, C{"state", "TEXT", true, {}, 0}, C{"stops_error", "TEXT", false, {}, 0},
          C{"missing_sl", "INTEGER", true, "0", 0}, C{"missing", "INTEGER", true, "0", 0},
          C{"created_at", "INTEGER", true, {}, 0}, C{"updated_at", "INTEGER", true, {}, 0},
          C{"source", "TEXT", true, "''", 0}, C{"sl_price", "REAL", false, {}, 0},
          C{"repair_tries", "INTEGER", true, "0", 0}, C{"close_tries", "INTEGER", true, "0", 0},
          C{"repair_next_ms", "INTEGER", true, "0", 0}, C{"note", "TEXT", false, {}, 0}}},
        {"no_stop_told",
         {C{"account", "TEXT", true, {}, 1}, C{"ticket", "INTEGER", true, {}, 2},
          C{"told_at", "INTEGER", true, {}, 0}}},
    };
    std::set<std::string> tables;
    for (const auto& [table, columns] : expected) {
        tables.insert(table);
        EXPECT_EQ(columns_of(*db, table), columns) << table;
    }
    EXPECT_EQ(names_of(*db, "table"), tables);
    EXPECT_EQ(names_of(*db, "index"),
              (std::set<std::string>{"idx_commands_created", "idx_blackouts_end", "idx_commands_state"}));

    auto journal = db->query_one("PRAGMA journal_mode", [](const sql::Row& row) { return row.text(0); });
    EXPECT_EQ(journal.value_or(std::nullopt), "wal");
    auto foreign_keys = db->query_one("PRAGMA foreign_keys", [](const sql::Row& row) { return row.int64(0); });
    EXPECT_EQ(foreign_keys.value_or(std::nullopt), 1);
}

TEST(EngineCoreTradingDb, UpgradeFromVersion4MarksOnlyOldUnresolvedCommandsReviewed) {
    TempFolder folder;
    const auto path = folder.path() / "trading.db";
    const std::int64_t now = time::now_ms();
    {
        auto db = file_at_version(path, 4);
        const std::string insert = "INSERT INTO commands (id, source, wire, state, created_at) VALUES (?1, 'x', "
                                   "'BUY|EURUSD|0.1|0|0|0|c', ?2, ?3)";
        ASSERT_TRUE(db.execute(insert, "old-unknown", "unknown", now - 2 * 86'400'000).has_value());
        ASSERT_TRUE(db.execute(insert, "old-done", "done", now - 2 * 86'400'000).has_value());
        ASSERT_TRUE(db.execute(insert, "recent-unknown", "unknown", now - 3'600'000).has_value());
    }
    auto db = open_trading_db_file(path);
    ASSERT_TRUE(db.has_value()) << db.error().message;
    EXPECT_EQ(version_of(*db), 10);
    auto reviewed = [&](const char* id) {
        return db->query_one("SELECT reviewed_at FROM commands WHERE id = ?1",
                             [](const sql::Row& row) { return row.optional_int64(0); }, id)
            .value_or(std::nullopt)
            .value_or(std::nullopt);
    };
    const auto old_mark = reviewed("old-unknown");
    ASSERT_TRUE(old_mark.has_value());
    EXPECT_NEAR(static_cast<double>(*old_mark), static_cast<double>(now), 5000.0);
    EXPECT_EQ(reviewed("old-done"), std::nullopt);
    EXPECT_EQ(reviewed("recent-unknown"), std::nullopt);
}

TEST(EngineCoreTradingDb, FailedScriptKeepsTheEarlierVersionAndTheNextStartResumes) {
    TempFolder folder;
    const auto path = folder.path() / "trading.db";
    {
        auto db = file_at_version(path, 7);
        // Script 8 adds `source` and `sl_price` and then fails on this column.
        ASSERT_TRUE(db.exec("ALTER TABLE protection_checks ADD COLUMN repair_tries INTEGER").has_value());
    }
    auto failed = open_trading_db_file(path);
    ASSERT_FALSE(failed.has_value());
    EXPECT_NE(failed.error().message.find("repair_tries"), std::string::npos) << failed.error().message;
    {
        auto db = sql::Connection::open(path);
        ASSERT_TRUE(db.has_value());
        EXPECT_EQ(version_of(*db), 7);
        for (const auto& column : columns_of(*db, "protection_checks")) EXPECT_NE(column.name, "source");
        ASSERT_TRUE(db->exec("ALTER TABLE protection_checks DROP COLUMN repair_tries").has_value());
    }
    auto resumed = open_trading_db_file(path);
    ASSERT_TRUE(resumed.has_value()) << resumed.error().message;
    EXPECT_EQ(version_of(*resumed), 10);
    EXPECT_EQ(names_of(*resumed, "table").count("no_stop_told"), 1U);
}

TEST(EngineCoreTradingDb, AVersionPastTheLastScriptRunsNothing) {
    TempFolder folder;
    const auto path = folder.path() / "trading.db";
    {
        auto db = sql::Connection::open(path);
        ASSERT_TRUE(db.has_value());
        ASSERT_TRUE(db->set_user_version(12).has_value());
    }
    auto db = open_trading_db_file(path);
    ASSERT_TRUE(db.has_value()) << db.error().message;
    EXPECT_EQ(version_of(*db), 12);
    EXPECT_TRUE(names_of(*db, "table").empty());
}

TEST(EngineCoreTradingDb, FailureTextNamesTheErrorAndTheFolder) {
    TempFolder folder;
    const auto not_a_folder = folder.path() / "data";
    std::ofstream(not_a_folder) << "a file where the data folder should be";
    auto db = open_trading_db(not_a_folder);
    ASSERT_FALSE(db.has_value());
    const std::string& text = db.error().message;
    EXPECT_TRUE(text.starts_with("The trading database (trading.db) couldn't be opened or upgraded: ")) << text;
    EXPECT_NE(text.find("this folder can be written: " + not_a_folder.string() + "\n3. "), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("Keep the old file for support.")) << text;
}

TEST(EngineCoreTradingDb, RollbackLeftOpenUndoesAnOpenTransactionOnly) {
    TempFolder folder;
    LogCapture log;
    auto db = open_trading_db_file(folder.path() / "trading.db");
    ASSERT_TRUE(db.has_value());

    rollback_left_open(*db);
    EXPECT_TRUE(log->find(log::Level::warn, "vostrel_engine::db").empty());

    ASSERT_TRUE(db->exec("BEGIN; INSERT INTO blackouts (start_ms, end_ms, created_at) VALUES (1, 2, 3);").has_value());
    rollback_left_open(*db);
    EXPECT_TRUE(db->in_autocommit());
    EXPECT_EQ(log->find(log::Level::warn, "vostrel_engine::db", "trading.db: rolling back a transaction a panic left open")
                  .size(),
              1U);
    auto count = db->query_one("SELECT COUNT(*) FROM blackouts", [](const sql::Row& row) { return row.int64(0); });
    EXPECT_EQ(count.value_or(std::nullopt), 0);
}

}  // namespace
}  // namespace vostrel::engine
