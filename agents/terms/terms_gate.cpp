#include "agents/terms/terms_gate.hpp"

#include "agents/terms/terms_document.hpp"

namespace vostrel::terms {

bool terms_accepted(settings::SettingsCell& settings) {
    return settings::lock_settings(settings)->terms_accepted_version == TERMS_VERSION;
}

}  // namespace vostrel::terms
