#include "agents/history/open_history.hpp"

#include <optional>

#include <fmt/format.h>

#include "agents/history/backup_files.hpp"
#include "agents/history/migration_scripts.hpp"
#include "agents/history/pre_migration_copy.hpp"

namespace vostrel::history {
namespace {

namespace fs = std::filesystem;

std::unexpected<Error> could_not_open(const fs::path& path, const Error& error) {
    return fail(fmt::format("could not open the history database {}: {}", path.string(), error.message));
}

std::unexpected<Error> unknown_version(const fs::path& path, std::int64_t version) {
    if (version < 0) {
        return fail(fmt::format(
            "The history database {} reports the schema version {}, which no version of the app writes, so it was "
            "not opened and nothing in it was changed.",
            path.string(), version));
    }
    return fail(fmt::format(
        "The history database {} is at v{}, written by a newer version of the app; this version knows v{} at most, "
        "so it was not opened and nothing in it was changed. Install the newer version to use these records.",
        path.string(), version, kHistorySchemaVersion));
}

// Everything from the second version read to the foreign-key restore: the
// restore runs whatever the steps did, and its failure is the one reported.
Result<void> upgrade(sql::Connection& db, const MigrationPlan& plan) {
    auto version = db.user_version();
    if (!version) return std::unexpected(version.error());
    if (static_cast<unsigned>(*version) >= static_cast<unsigned>(kHistorySchemaVersion)) return {};

    auto enforced = db.query_one("PRAGMA foreign_keys", [](const sql::Row& row) { return row.int64(0); });
    if (!enforced) return std::unexpected(enforced.error());
    const bool was_on = enforced->value_or(0) == 1;
    if (auto off = db.exec("PRAGMA foreign_keys = OFF;"); !off) return off;

    auto migrated = migrate_history(db, *version, plan);
    if (auto restored = db.exec(was_on ? "PRAGMA foreign_keys = ON;" : "PRAGMA foreign_keys = OFF;"); !restored) {
        return restored;
    }
    return migrated;
}

}  // namespace

Result<sql::Connection> open_history_db(const fs::path& path, std::int64_t now_ms, const MigrationPlan& plan) {
    auto db = sql::Connection::open(path, {.mode = sql::OpenMode::create, .wal = true});
    if (!db) return could_not_open(path, db.error());
    auto stored = db->user_version();
    if (!stored) return could_not_open(path, stored.error());
    const std::int64_t version = *stored;
    // A newer program's schema or a foreign file: upgrading or writing it could
    // only damage it.
    if (version < 0 || version > kHistorySchemaVersion) return unknown_version(path, version);

    std::optional<fs::path> copy;
    if (version >= 1 && version < kHistorySchemaVersion) {
        auto made = make_pre_migration_copy(*db, path, version, now_ms);
        if (!made) return fail(copy_failed_message(made.error().message));
        copy = std::move(*made);
    }

    auto upgraded = upgrade(*db, plan);
    if (upgraded) return std::move(*db);

    // The last committed step; the first version read when even this fails.
    const std::int64_t safe = db->user_version().value_or(static_cast<int>(version));
    if (!copy) {
        return fail(fmt::format(
            "The history database could not be upgraded past v{}: {}. The step that failed was rolled back, so your "
            "data is safe at v{}.",
            safe, upgraded.error().message, safe));
    }
    return fail(fmt::format(
        "The history database could not be upgraded past v{} ({}). The step that failed was rolled back, so your "
        "trades and journal are safe at v{}; a copy made before the upgrade began is at {}. Please send the app's log "
        "to support from the website before trying again.",
        safe, upgraded.error().message, safe, copy->string()));
}

Result<SharedHistoryStore> open_history_store(const fs::path& data_dir, std::int64_t now_ms) {
    auto db = open_history_db(data_dir / "history.db", now_ms);
    if (!db) return std::unexpected(db.error());
    return make_history_store(std::move(*db));
}

}  // namespace vostrel::history
