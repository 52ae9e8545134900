#pragma once
// Turns an SQLite result code into our Error, with SQLite's own message text.

#include <string_view>

#include "core/result.hpp"

struct sqlite3;

namespace vostrel::sql {

// Reason codes for the failures callers branch on.
// Locked by another connection past the busy timeout.
inline constexpr std::string_view busy_code = "BUSY";
// A constraint (foreign key, unique, check, not null) refused the change.
inline constexpr std::string_view constraint_code = "CONSTRAINT";
// The file is damaged or is not a database.
inline constexpr std::string_view corrupt_code = "CORRUPT";

// The message is sqlite3_errmsg of `db`, or the generic text of `rc` without one.
Error sqlite_error(sqlite3* db, int rc);

}  // namespace vostrel::sql
