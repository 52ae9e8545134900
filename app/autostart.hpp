#pragma once
// Start at login: an XDG autostart entry, "vostrel.desktop" in the autostart
// folder of the user's configuration folder, that starts this program with
// "--minimized" when the trader signs in.

#include <filesystem>
#include <memory>
#include <string>

#include "core/result.hpp"

namespace vostrel::app {

class StartAtLogin {
public:
    virtual ~StartAtLogin() = default;
    virtual Result<bool> is_enabled() const = 0;
    virtual Result<void> enable() = 0;
    virtual Result<void> disable() = 0;
};

// "$XDG_CONFIG_HOME/autostart/vostrel.desktop" when that variable holds an
// absolute path, else "$HOME/.config/autostart/vostrel.desktop". Arguments
// are the variables' values (null when unset).
Result<std::filesystem::path> autostart_entry_path(const char* xdg_config_home, const char* home);

// The entry's text; the program path is quoted as the desktop-entry format
// asks. Fails for a path that cannot stand in an entry (a line break).
Result<std::string> autostart_entry_text(const std::filesystem::path& program);

class XdgAutostart final : public StartAtLogin {
public:
    // `entry` is where the entry goes (or why there is no place for it).
    XdgAutostart(Result<std::filesystem::path> entry, std::filesystem::path program);

    // The entry path from this process's environment, for this executable.
    static std::unique_ptr<XdgAutostart> for_this_program();

    // On when the entry file exists.
    Result<bool> is_enabled() const override;
    Result<void> enable() override;
    Result<void> disable() override;

private:
    Result<std::filesystem::path> entry_;
    std::filesystem::path program_;
};

}  // namespace vostrel::app
