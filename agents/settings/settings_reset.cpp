#include "agents/settings/settings_reset.hpp"

namespace vostrel::settings {

std::string settings_reset_text(const SettingsReset& reset) {
    return json::write_text(reset, json::Style::compact);
}

Result<SettingsReset> settings_reset_from_text(std::string_view text) {
    return json::read_text<SettingsReset>(text);
}

}  // namespace vostrel::settings
