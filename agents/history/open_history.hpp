#pragma once
// Opening "history.db" at start-up: write-ahead logging, a verified copy
// before an upgrade, the schema steps with foreign keys off, and a sentence
// for the trader when anything fails. A connection whose upgrade failed is
// never handed out.

#include <cstdint>
#include <filesystem>

#include "agents/history/history_store.hpp"
#include "agents/history/migrate.hpp"
#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::history {

// Opens (creating when missing) and upgrades the database at `path`. A file
// at a version this app does not know (above the last step, or negative) is
// refused untouched. `now_ms` stamps the copy made before an upgrade.
Result<sql::Connection> open_history_db(const std::filesystem::path& path, std::int64_t now_ms,
                                        const MigrationPlan& plan = history_migration_plan());

// "history.db" in the data folder, opened and upgraded, behind the store's mutex.
Result<SharedHistoryStore> open_history_store(const std::filesystem::path& data_dir, std::int64_t now_ms);

}  // namespace vostrel::history
