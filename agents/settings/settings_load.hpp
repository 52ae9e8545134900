#pragma once
// Loading "settings.json" once at start-up. A missing file gives the
// defaults; a file that cannot be read whole is rescued key by key, set aside
// and reported once, with new orders halted when its risk limits were lost.
// Then the start-up adjustments run (bridge key, old bridge port, agent
// profiles, desk switch) and the document is saved when one changed it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "agents/secrets/secret_store.hpp"
#include "agents/settings/settings.hpp"
#include "agents/settings/settings_reset.hpp"
#include "core/result.hpp"

namespace vostrel::settings {

struct LoadedSettings {
    Settings settings;
    // Made when the file could not be read; the start-up stores it once the
    // history store is open.
    std::optional<SettingsReset> reset;
};

// Loads the settings of `data_dir` at the instant `now_ms`. Fails only when
// the save after loading fails, with that save's error.
Result<LoadedSettings> load_settings(const std::filesystem::path& data_dir, const secrets::SecretStore& store,
                                     std::int64_t now_ms);

// What the key-by-key rescue of an unreadable text kept.
struct RescuedSettings {
    Settings settings;           // defaults plus every key that reads; halted limits unless "limits" was kept
    std::uint64_t recovered = 0; // top-level keys kept
};
RescuedSettings rescue_settings(std::string_view text);

// The default risk limits with new orders halted.
risk::RiskLimits halted_limits();

// A new bridge key: a random version-4 UUID as 32 lowercase hex digits.
std::string new_bridge_key();

}  // namespace vostrel::settings
