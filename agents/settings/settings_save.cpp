#include "agents/settings/settings_save.hpp"

#include <system_error>

#include "core/durable_file.hpp"
#include "core/json_writer.hpp"

namespace vostrel::settings {

SettingsGuard lock_settings(SettingsCell& cell, std::source_location where) { return cell.lock(where); }

std::string settings_text(const Settings& settings) {
    return json::write_text(settings, json::Style::pretty);
}

Result<void> save_settings(const Settings& settings, const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail(file::os_error_text(error.value()));
    // Built whole before the file is touched, so a failure leaves the old file as it was.
    const std::string text = settings_text(settings);
    return file::write_durably(folder / settings_file_name, text);
}

}  // namespace vostrel::settings
