#pragma once
// The gate that every operation able to place, manage or automate real orders
// consults first: open once the trader accepted the current terms version.

#include <string_view>

#include "agents/settings/settings_save.hpp"

namespace vostrel::terms {

// What a gated operation answers the trader while the gate is closed.
inline constexpr std::string_view kAcceptTermsFirst =
    "Accept the Terms of Use and Risk Disclosure first (shown when the app starts; also under Help).";

// Holds the settings lock only for the comparison; never fails.
bool terms_accepted(settings::SettingsCell& settings);

}  // namespace vostrel::terms
