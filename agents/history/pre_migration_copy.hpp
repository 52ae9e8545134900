#pragma once
// The copy of "history.db" made before an upgrade: written, verified, and
// the older automatic copies thinned out.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::history {

// Makes the verification of a fresh copy fail, for tests of that path.
inline constexpr std::string_view kFaultCopyCheck = "history.copy_check";

// Writes "backups/history-v{version}-{stamp}.db" beside the database and
// verifies it; a copy that fails verification is renamed to its
// ".failed-check" form with a warning, which is not a failure. Gives the
// copy's final path, or the reason no copy could be made.
Result<std::filesystem::path> make_pre_migration_copy(sql::Connection& db, const std::filesystem::path& db_path,
                                                      std::int64_t version, std::int64_t now_ms);

// Keeps the newest kKeepPreMigration copies and the newest verified one;
// deletes the rest and gives the names it deleted, newest first.
std::vector<std::string> thin_out_pre_migration_copies(const std::filesystem::path& db_folder);

}  // namespace vostrel::history
