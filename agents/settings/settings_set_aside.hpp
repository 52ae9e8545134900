#pragma once
// Keeping an unreadable "settings.json" for the trader: it is moved (or, when
// that fails, copied) to "settings.corrupt-<stamp>.json" beside it, never over
// an existing file, and the notice of what happened is made.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "agents/settings/settings.hpp"
#include "agents/settings/settings_reset.hpp"

namespace vostrel::settings {

inline constexpr std::string_view log_target = "vostrel_desktop_lib::settings";

// The local date and time of `at_ms` as "%Y%m%d-%H%M%S", or the decimal
// milliseconds when the instant has no local date.
std::string backup_stamp(std::int64_t at_ms);

// "settings.corrupt-<stamp>.json", or with "-<n>" before ".json" for n > 0.
std::string backup_name(std::string_view stamp, unsigned n);

// Moves or copies the file at `settings_path` to the first free backup name
// (mode 0600), logs what happened and returns the notice. `settings` are the
// ones the start goes on with; `new_bridge_key` tells that no bridge key was at
// hand. Never fails: a file that can be neither moved nor copied stays where
// it is and the notice's `kept` is empty.
SettingsReset set_aside_settings(const std::filesystem::path& settings_path, std::string_view reason,
                                 std::uint64_t recovered, const Settings& settings, bool new_bridge_key,
                                 std::int64_t at_ms);

}  // namespace vostrel::settings
