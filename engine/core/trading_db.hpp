#pragma once
// "trading.db": the engine's own database. The order log, the loss state,
// blackouts, emergency closes, stop protection and stop notices. Opened once
// at start, brought up to the current schema one numbered script at a time.

#include <filesystem>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::engine {

inline constexpr std::string_view kTradingDbFile = "trading.db";
inline constexpr int kTradingSchemaVersion = 10;

// The SQL of schema script n (1..kTradingSchemaVersion).
std::string_view trading_schema_script(int n);

// Runs every script after the stored user_version, each in its own
// transaction together with its new version number. The first failure is
// returned with the database's own text; the scripts before it stay.
// A version at or past the last script runs nothing.
Result<void> upgrade_trading_db(sql::Connection& db);

// Opens (creating when missing) and upgrades the file at `path`: busy timeout
// 5 s, WAL, foreign keys on. Errors carry the database's own text.
Result<sql::Connection> open_trading_db_file(const std::filesystem::path& path);

// "trading.db" of the data folder. On failure the error is the start-up
// dialog's whole text, naming the database error and the folder.
Result<sql::Connection> open_trading_db(const std::filesystem::path& data_dir);

// The start-up dialog's text for a database that would not open or upgrade.
std::string trading_db_failure_text(std::string_view error, const std::filesystem::path& data_dir);

// Undoes a transaction that a failed holder of the connection left open;
// nothing when none is open.
void rollback_left_open(sql::Connection& db);

}  // namespace vostrel::engine
