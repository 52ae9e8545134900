#include "app/settings_intake.hpp"

#include <fmt/format.h>

#include "core/log.hpp"

namespace vostrel::app {

std::string settings_write_failure(const std::filesystem::path& data_dir, std::string_view error) {
    return fmt::format(
        "The settings file couldn't be written in {}: {}.\n\nCheck that the disk has free space and that this "
        "folder can be written, then start the app again. Nothing was sent to MetaTrader.",
        data_dir.string(), error);
}

Result<settings::LoadedSettings> take_in_settings(const std::filesystem::path& data_dir,
                                                  const secrets::SecretStore& store, std::int64_t now_ms) {
    auto loaded = settings::load_settings(data_dir, store, now_ms);
    if (loaded) return loaded;
    const std::string message = settings_write_failure(data_dir, loaded.error().message);
    log::error("vostrel_desktop_lib", "{}", message);
    return fail(message);
}

}  // namespace vostrel::app
