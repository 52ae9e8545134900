#include "agents/history/pre_migration_copy.hpp"

#include <system_error>

#include <fmt/format.h>

#include "agents/history/backup_files.hpp"
#include "core/durable_file.hpp"
#include "core/fault_points.hpp"
#include "core/log.hpp"

namespace vostrel::history {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBackupTarget = "vostrel_agents::backup";
constexpr std::string_view kStoreTarget = "vostrel_agents::store";

Result<void> verify_copy(const fs::path& copy) {
    if (auto injected = faults::fault_point(kFaultCopyCheck); !injected) return injected;
    auto opened = open_database_read_only(copy);
    if (!opened) return std::unexpected(opened.error());
    return check_integrity(*opened);
}

// "x.db" -> "x.failed-check.db".
fs::path failed_check_path(const fs::path& copy) {
    std::string name = copy.filename().string();
    name.insert(name.size() - std::string_view(".db").size(), ".failed-check");
    return copy.parent_path() / name;
}

}  // namespace

Result<fs::path> make_pre_migration_copy(sql::Connection& db, const fs::path& db_path, std::int64_t version,
                                         std::int64_t now_ms) {
    const fs::path folder = backups_folder_of(db_path);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail(fmt::format("could not create {}: {}", folder.string(), file::os_error_text(error.value())));

    fs::path copy = unique_backup_path(folder, fmt::format("history-v{}-{}", version, local_file_stamp(now_ms)), ".db");
    if (auto written = vacuum_into(db, copy); !written) {
        return fail(fmt::format("could not copy the database to {}: {}", copy.string(), written.error().message));
    }

    if (auto verified = verify_copy(copy); !verified) {
        log::warn(kBackupTarget, "the copy {} failed its integrity check: {}", copy.string(), verified.error().message);
        const fs::path renamed = failed_check_path(copy);
        std::error_code move_error;
        fs::rename(copy, renamed, move_error);
        if (!move_error) copy = renamed;
    }

    const fs::path db_folder = folder.parent_path();
    for (const auto& removed : thin_out_pre_migration_copies(db_folder)) {
        log::info(kBackupTarget, "old automatic copy {} removed (the newest {} and the last good one are kept)",
                  removed, kKeepPreMigration);
    }
    log::info(kStoreTarget, "history database v{} copied to {} before the upgrade", version, copy.string());
    return copy;
}

std::vector<std::string> thin_out_pre_migration_copies(const fs::path& db_folder) {
    const auto copies = list_pre_migration_copies(db_folder);
    std::string last_good;
    for (const auto& copy : copies) {
        if (copy.verified) {
            last_good = copy.file_name;
            break;
        }
    }
    std::vector<std::string> removed;
    for (std::size_t i = kKeepPreMigration; i < copies.size(); ++i) {
        if (copies[i].file_name == last_good) continue;
        std::error_code error;
        if (fs::remove(db_folder / "backups" / copies[i].file_name, error) && !error) {
            removed.push_back(copies[i].file_name);
        }
    }
    return removed;
}

}  // namespace vostrel::history
