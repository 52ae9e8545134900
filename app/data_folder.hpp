#pragma once
// Where the program keeps everything: the per-user data folder.

#include <filesystem>
#include <optional>
#include <string>

#include "core/result.hpp"

namespace vostrel::app {

inline constexpr const char* kAppIdentifier = "com.vostrel.desktop";

// --data-dir wins, then VOSTREL_DATA_DIR, then $XDG_DATA_HOME/<identifier>,
// then ~/.local/share/<identifier>. The result is absolute.
Result<std::filesystem::path> resolve_data_folder(const std::optional<std::string>& from_command_line);

// Creates the folder with its missing parents. The folder itself is made
// private (0700): it holds the trader's records and the bridge key.
Result<void> create_data_folder(const std::filesystem::path& folder);

}  // namespace vostrel::app
