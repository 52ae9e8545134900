#pragma once
// The history database's schema steps: script n takes the schema from
// version n-1 to version n. They are compiled in; the database records only
// the version reached.

#include <span>
#include <string_view>

namespace vostrel::history {

inline constexpr int kHistorySchemaVersion = 85;

// Steps 1 to 42 and 43 to 85, in order (two files, written separately).
std::span<const std::string_view> migration_scripts_1_to_42();
std::span<const std::string_view> migration_scripts_43_to_85();

// The script of step n, 1 <= n <= kHistorySchemaVersion.
std::string_view migration_script(int step);

}  // namespace vostrel::history
