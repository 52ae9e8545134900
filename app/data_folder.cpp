#include "app/data_folder.hpp"

#include <cstdlib>
#include <system_error>

#include <fmt/format.h>
#include <sys/stat.h>

namespace vostrel::app {
namespace fs = std::filesystem;

namespace {

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

}  // namespace

Result<fs::path> resolve_data_folder(const std::optional<std::string>& from_command_line) {
    fs::path folder;
    if (from_command_line) {
        folder = *from_command_line;
    } else if (auto overridden = env("VOSTREL_DATA_DIR")) {
        folder = *overridden;
    } else if (auto xdg = env("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute()) {
        folder = fs::path(*xdg) / kAppIdentifier;
    } else if (auto home = env("HOME")) {
        folder = fs::path(*home) / ".local" / "share" / kAppIdentifier;
    } else {
        return fail("The data folder couldn't be found: neither XDG_DATA_HOME nor HOME is set.");
    }
    std::error_code ec;
    fs::path absolute = fs::absolute(folder, ec);
    if (ec) return fail(fmt::format("The data folder {} couldn't be resolved: {}.", folder.string(), ec.message()));
    return absolute.lexically_normal();
}

Result<void> create_data_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail(fmt::format("The data folder {} couldn't be created: {}.", folder.string(), ec.message()));
    if (!fs::is_directory(folder, ec)) {
        return fail(fmt::format("The data folder {} is not a folder.", folder.string()));
    }
    if (::chmod(folder.c_str(), 0700) != 0) {
        return fail(fmt::format("The data folder {} couldn't be made private: {}.", folder.string(),
                                std::generic_category().message(errno)));
    }
    return {};
}

}  // namespace vostrel::app
