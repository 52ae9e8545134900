#include "agents/intents/terms_gate.hpp"

namespace vostrel::intents {

bool terms_accepted(settings::SettingsCell& settings) {
    return settings::lock_settings(settings)->terms_accepted_version == kTermsVersion;
}

}  // namespace vostrel::intents
