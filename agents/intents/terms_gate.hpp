#pragma once
// The terms-of-use gate that operations able to place real orders consult
// first: open once the trader accepted the current version.

#include <string_view>

#include "agents/settings/settings_save.hpp"

namespace vostrel::intents {

inline constexpr std::string_view kTermsVersion = "2026-11-11";

inline constexpr std::string_view kAcceptTermsFirst =
    "Accept the Terms of Use and Risk Disclosure first (shown when the app starts; also under Help).";

// Holds the settings lock only for the comparison; never fails.
bool terms_accepted(settings::SettingsCell& settings);

}  // namespace vostrel::intents
