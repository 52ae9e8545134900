#pragma once
// The one-time notice that "settings.json" could not be read at a start:
// what was kept, what was lost and whether new orders are held. The start-up
// keeps it until the history store is open, which stores it for the page and
// the health report.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_schema.hpp"
#include "core/result.hpp"

namespace vostrel::settings {

struct SettingsReset {
    std::int64_t at_ms = 0;           // the start's instant, also the backup's stamp
    std::optional<std::string> kept;  // path of the set-aside copy; none when it stayed in place
    std::string error;                // why the file could not be read, first 200 characters
    std::uint64_t recovered = 0;      // top-level keys taken over from the file
    bool bridge_key_changed = false;  // no bridge key was at hand, so a new one was made
    bool halted = false;              // the loaded risk limits hold new orders
    bool shown = false;               // handed to the page already

    friend bool operator==(const SettingsReset&, const SettingsReset&) = default;
};

// Characters of the reason kept in the notice; the log lines keep it whole.
inline constexpr std::size_t reset_error_length = 200;

// The stored form: one compact object, keys in declaration order.
std::string settings_reset_text(const SettingsReset& reset);

// A stored record read back: "kept" and "shown" may be absent; anything that
// is not such an object fails.
Result<SettingsReset> settings_reset_from_text(std::string_view text);

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::SettingsReset> {
    static constexpr std::string_view name = "SettingsReset";
    static constexpr auto fields = std::tuple{
        required("at_ms", &settings::SettingsReset::at_ms),
        field("kept", &settings::SettingsReset::kept),
        required("error", &settings::SettingsReset::error),
        required("recovered", &settings::SettingsReset::recovered),
        required("bridge_key_changed", &settings::SettingsReset::bridge_key_changed),
        required("halted", &settings::SettingsReset::halted),
        field("shown", &settings::SettingsReset::shown),
    };
};

}  // namespace vostrel::json
