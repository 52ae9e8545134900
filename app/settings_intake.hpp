#pragma once
// Start-up step: the settings the program runs with. Reads "settings.json"
// (defaults when missing, a rescue when unreadable), applies the start-up
// adjustments and saves when they changed something. A settings file that
// cannot be written stops the start.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "agents/secrets/secret_store.hpp"
#include "agents/settings/settings_load.hpp"
#include "core/result.hpp"

namespace vostrel::app {

// The loaded settings and, when the file could not be read, the notice to
// store once the history store is open. The failure's message is the text the
// trader is shown; it has been logged already.
Result<settings::LoadedSettings> take_in_settings(const std::filesystem::path& data_dir,
                                                  const secrets::SecretStore& store, std::int64_t now_ms);

// "The settings file couldn't be written in {folder}: {error}." and what to do.
std::string settings_write_failure(const std::filesystem::path& data_dir, std::string_view error);

}  // namespace vostrel::app
