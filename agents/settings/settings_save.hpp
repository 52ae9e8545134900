#pragma once
// Writing the settings back, and the one lock every reader and writer of the
// live record takes. A change is made as: lock, change the record, save,
// unlock. A failed save never rolls the record back; the next save writes
// everything again.

#include <filesystem>
#include <source_location>
#include <string>
#include <string_view>

#include "agents/settings/settings.hpp"
#include "core/recovering_mutex.hpp"
#include "core/result.hpp"

namespace vostrel::settings {

inline constexpr std::string_view settings_file_name = "settings.json";

// The live record of the running program.
using SettingsCell = RecoveringMutex<Settings>;
using SettingsGuard = SettingsCell::Guard;

// How the settings lock is named when it is found poisoned and recovered.
inline constexpr std::string_view settings_lock_name = "Mutex<Settings>";

// A cell holding `settings`, named for the lock log.
inline SettingsCell make_settings_cell(Settings settings) {
    return SettingsCell(std::move(settings), std::string(settings_lock_name));
}

// Takes the settings lock. A lock that a failed holder left poisoned is
// cleared, logged once and taken anyway; the record is used as it was left.
SettingsGuard lock_settings(SettingsCell& cell,
                            std::source_location where = std::source_location::current());

// The written form: the whole document, pretty-printed, in declaration
// order, without the bridge key.
std::string settings_text(const Settings& settings);

// Writes the whole document to "settings.json" in `folder` (created when
// missing), replacing the old file in one step and syncing it to disk. The
// caller holds the settings lock, or owns the record before the lock exists.
// The error is the system's: "<description> (os error N)".
Result<void> save_settings(const Settings& settings, const std::filesystem::path& folder);

}  // namespace vostrel::settings
