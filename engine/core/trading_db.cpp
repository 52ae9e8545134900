#include "engine/core/trading_db.hpp"

#include <array>

#include <fmt/format.h>

#include "core/log.hpp"
#include "core/sqlite_transaction.hpp"

namespace vostrel::engine {
namespace {

// Script n is kScripts[n - 1]. Columns are only ever added, never changed,
// so a file at any version reads the same way once upgraded.
constexpr std::array<std::string_view, kTradingSchemaVersion> kScripts = {
    // 1: the order log
    R"sql(
CREATE TABLE commands (
    id TEXT PRIMARY KEY,
    source TEXT NOT NULL,
    wire TEXT NOT NULL,
    state TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    dispatched_at INTEGER,
    completed_at INTEGER,
    ack TEXT
);
CREATE INDEX idx_commands_created ON commands (created_at);
)sql",
    // 2: daily loss state and news blackouts
    R"sql(
CREATE TABLE daily_state (
    day TEXT NOT NULL,
    account TEXT NOT NULL,
    start_equity REAL NOT NULL,
    loss_halted INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (day, account)
);
CREATE TABLE blackouts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    start_ms INTEGER NOT NULL,
    end_ms INTEGER NOT NULL,
    symbols TEXT NOT NULL DEFAULT '',
    reason TEXT NOT NULL DEFAULT '',
    source TEXT NOT NULL DEFAULT 'manual',
    created_at INTEGER NOT NULL
);
CREATE INDEX idx_blackouts_end ON blackouts (end_ms);
)sql",
    // 3: long-running loss state per account
    R"sql(
CREATE TABLE account_state (
    account TEXT PRIMARY KEY,
    baseline_equity REAL,
    hwm_equity REAL,
    week TEXT NOT NULL DEFAULT '',
    week_start_equity REAL,
    max_loss_halted INTEGER NOT NULL DEFAULT 0,
    weekly_halted INTEGER NOT NULL DEFAULT 0,
    paused_until_ms INTEGER,
    pause_reason TEXT NOT NULL DEFAULT '',
    updated_at INTEGER NOT NULL
);
)sql",
    // 4: emergency closes and stop protection
    R"sql(
CREATE TABLE emergency_close (
    account TEXT PRIMARY KEY,
    phase TEXT NOT NULL,
    state TEXT NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE TABLE protection_checks (
    account TEXT NOT NULL,
    ticket INTEGER NOT NULL,
    symbol TEXT NOT NULL DEFAULT '',
    side TEXT NOT NULL DEFAULT '',
    state TEXT NOT NULL,
    stops_error TEXT,
    missing_sl INTEGER NOT NULL DEFAULT 0,
    missing INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (account, ticket)
);
)sql",
    // 5: review of unresolved commands; an old log starts out reviewed
    R"sql(
ALTER TABLE commands ADD COLUMN reviewed_at INTEGER;
UPDATE commands SET reviewed_at = CAST(strftime('%s', 'now') AS INTEGER) * 1000
WHERE state IN ('unknown', 'queued', 'dispatched')
AND created_at < CAST(strftime('%s', 'now') AS INTEGER) * 1000 - 86400000;
)sql",
    // 6: fills and placed orders
    R"sql(
ALTER TABLE commands ADD COLUMN filled_lots REAL;
ALTER TABLE commands ADD COLUMN remaining_lots REAL;
ALTER TABLE commands ADD COLUMN fill_state TEXT;
ALTER TABLE commands ADD COLUMN ticket INTEGER;
ALTER TABLE commands ADD COLUMN placed_misses INTEGER NOT NULL DEFAULT 0;
CREATE INDEX idx_commands_state ON commands (state);
)sql",
    // 7: the in-flight risk estimate of an order
    R"sql(
ALTER TABLE commands ADD COLUMN in_flight_est TEXT;
)sql",
    // 8: repair and close of positions left without a stop
    R"sql(
ALTER TABLE protection_checks ADD COLUMN source TEXT NOT NULL DEFAULT '';
ALTER TABLE protection_checks ADD COLUMN sl_price REAL;
ALTER TABLE protection_checks ADD COLUMN repair_tries INTEGER NOT NULL DEFAULT 0;
ALTER TABLE protection_checks ADD COLUMN close_tries INTEGER NOT NULL DEFAULT 0;
ALTER TABLE protection_checks ADD COLUMN repair_next_ms INTEGER NOT NULL DEFAULT 0;
ALTER TABLE protection_checks ADD COLUMN note TEXT;
)sql",
    // 9: positions already reported without a stop
    R"sql(
CREATE TABLE no_stop_told (
    account TEXT NOT NULL,
    ticket INTEGER NOT NULL,
    told_at INTEGER NOT NULL,
    PRIMARY KEY (account, ticket)
);
)sql",
    // 10: who approved an order, for the stop protection
    R"sql(
ALTER TABLE commands ADD COLUMN stop_repair INTEGER NOT NULL DEFAULT 0;
)sql",
};

Result<void> apply_script(sql::Connection& db, int n) {
    auto transaction = sql::Transaction::begin(db, sql::BeginMode::deferred);
    if (!transaction) return std::unexpected(transaction.error());
    if (auto ran = db.exec(trading_schema_script(n)); !ran) return ran;
    if (auto versioned = db.set_user_version(n); !versioned) return versioned;
    return transaction->commit();
}

}  // namespace

std::string_view trading_schema_script(int n) {
    if (n < 1 || n > kTradingSchemaVersion) return {};
    return kScripts[static_cast<std::size_t>(n - 1)];
}

Result<void> upgrade_trading_db(sql::Connection& db) {
    auto version = db.user_version();
    if (!version) return std::unexpected(version.error());
    const int start = *version < 1 ? 0 : *version;
    for (int n = start + 1; n <= kTradingSchemaVersion; ++n) {
        if (auto applied = apply_script(db, n); !applied) return applied;
    }
    return {};
}

Result<sql::Connection> open_trading_db_file(const std::filesystem::path& path) {
    sql::OpenOptions options;
    options.mode = sql::OpenMode::create;
    options.wal = true;
    options.busy_timeout = std::chrono::milliseconds(5000);
    auto db = sql::Connection::open(path, options);
    if (!db) return db;
    if (auto upgraded = upgrade_trading_db(*db); !upgraded) return std::unexpected(upgraded.error());
    return db;
}

Result<sql::Connection> open_trading_db(const std::filesystem::path& data_dir) {
    auto db = open_trading_db_file(data_dir / kTradingDbFile);
    if (!db) return fail(trading_db_failure_text(db.error().message, data_dir));
    return db;
}

std::string trading_db_failure_text(std::string_view error, const std::filesystem::path& data_dir) {
    return fmt::format(
        "The trading database (trading.db) couldn't be opened or upgraded: {}.\n\n"
        "It holds the order audit log, today's loss tracking and your trading halts. Nothing was sent to "
        "MetaTrader, and an upgrade that failed changed nothing.\n\n"
        "What to do:\n"
        "1. Start the app again (a copy that was closing may still have held the file).\n"
        "2. Check that the disk has free space and that this folder can be written: {}\n"
        "3. If it still fails, rename trading.db in that folder (to trading.db.old, say) and start the app: it "
        "makes a new one. Your trades, journal and other records are in history.db and stay as they are; the "
        "order audit log, today's loss tracking and any loss halts start again, so check your risk limits (and "
        "halt trading if you need to) before trading. Keep the old file for support.",
        error, data_dir.string());
}

void rollback_left_open(sql::Connection& db) {
    if (db.in_autocommit()) return;
    log::warn("vostrel_engine::db", "trading.db: rolling back a transaction a panic left open");
    (void)db.exec("ROLLBACK");
}

}  // namespace vostrel::engine
