#pragma once
// Files of the "backups" folder beside "history.db" that the opening needs:
// naming a copy, writing and verifying it, and listing the automatic copies
// made before upgrades.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::history {

// The newest automatic copies kept (plus the newest one that passed its check).
inline constexpr int kKeepPreMigration = 5;

// "backups" inside the folder that holds the database ("." for a bare name).
std::filesystem::path backups_folder_of(const std::filesystem::path& db_path);

// The computer's local date and time of an instant as "%Y%m%d-%H%M%S".
std::string local_file_stamp(std::int64_t unix_ms);

// The first of stem+ext, stem-2+ext, stem-3+ext, ... in `folder` that exists
// neither as itself nor with ".partial" appended. Creates nothing.
std::filesystem::path unique_backup_path(const std::filesystem::path& folder, std::string_view stem,
                                         std::string_view extension);

// A compacted, consistent copy of the whole database; fails when the target exists.
Result<void> vacuum_into(sql::Connection& db, const std::filesystem::path& target);

Result<sql::Connection> open_database_read_only(const std::filesystem::path& path);

// Passes only when "PRAGMA integrity_check" answers the one row "ok";
// otherwise fails with its rows joined by "; ".
Result<void> check_integrity(sql::Connection& db);

// "The history database was not upgraded, because a copy could not be made first: {reason}. Nothing was changed."
std::string copy_failed_message(std::string_view reason);

struct PreMigrationCopy {
    std::string file_name;
    std::int64_t version = 0;
    std::string stamp;              // "%Y%m%d-%H%M%S"
    std::int64_t copy_number = 1;   // 1 when the name has none
    std::uintmax_t size = 0;
    bool verified = true;           // false for a ".failed-check" copy
    friend bool operator==(const PreMigrationCopy&, const PreMigrationCopy&) = default;
};

// The regular files of "<db_folder>/backups" named like automatic copies
// ("history-v12-20250303-140509[-2][.failed-check].db"), newest first: by
// stamp, then copy number, descending. A missing or unreadable folder lists nothing.
std::vector<PreMigrationCopy> list_pre_migration_copies(const std::filesystem::path& db_folder);

}  // namespace vostrel::history
