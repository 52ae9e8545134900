#pragma once
// The trader's acceptance of the terms: what is stored, what the page is
// shown, and how one acceptance is recorded.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "agents/settings/settings_save.hpp"
#include "core/result.hpp"

namespace vostrel::terms {

struct TermsStatus {
    std::string version;           // TERMS_VERSION
    std::string text;              // TERMS_TEXT, whole
    bool accepted = false;         // the stored version is TERMS_VERSION exactly
    std::string accepted_version;  // as stored: empty, current or older
    std::int64_t accepted_at_ms = 0;

    friend bool operator==(const TermsStatus&, const TermsStatus&) = default;
};

TermsStatus terms_status(const settings::Settings& settings);
// Takes the settings lock for the read only.
TermsStatus terms_status(settings::SettingsCell& settings);

using TermsClock = std::function<std::chrono::system_clock::time_point()>;

// What an acceptance touches: the live settings, the folder holding both the
// settings file and the acceptance record, the program's own version and the
// wall clock.
struct TermsContext {
    settings::SettingsCell& settings;
    std::filesystem::path data_dir;
    std::string app_version;
    TermsClock clock = [] { return std::chrono::system_clock::now(); };
};

// `version` is the one shown to the trader when they pressed accept; any
// other than TERMS_VERSION is refused and nothing changes. A failed settings
// save answers its error, although the acceptance stays in memory for this
// run. A record line that cannot be written is only logged as a warning.
Result<TermsStatus> accept_terms(const TermsContext& context, std::string_view version);

}  // namespace vostrel::terms
