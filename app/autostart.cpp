#include "app/autostart.hpp"

#include <cstdlib>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "core/durable_file.hpp"

namespace vostrel::app {
namespace {

constexpr std::string_view kEntryName = "vostrel.desktop";
constexpr mode_t kEntryMode = 0644;

// One Exec argument: quoted when it holds a character the format reserves,
// with `"`, `` ` ``, `$` and `\` escaped inside the quotes; `%` doubled,
// since it introduces field codes.
std::string exec_argument(std::string_view argument) {
    constexpr std::string_view reserved = " \t\"'\\><~|&;$*?#()`";
    std::string out;
    const bool quote = argument.find_first_of(reserved) != std::string_view::npos;
    if (quote) out += '"';
    for (const char c : argument) {
        if (c == '%') {
            out += "%%";
            continue;
        }
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
    }
    if (quote) out += '"';
    return out;
}

// Values of a desktop entry escape the backslash once more.
std::string entry_value(std::string_view value) {
    std::string out;
    for (const char c : value) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

Result<void> os_failure(const std::error_code& error) { return fail(file::os_error_text(error.value())); }

}  // namespace

Result<std::filesystem::path> autostart_entry_path(const char* xdg_config_home, const char* home) {
    if (xdg_config_home && std::filesystem::path(xdg_config_home).is_absolute()) {
        return std::filesystem::path(xdg_config_home) / "autostart" / kEntryName;
    }
    if (home && std::filesystem::path(home).is_absolute()) {
        return std::filesystem::path(home) / ".config" / "autostart" / kEntryName;
    }
    return fail("neither XDG_CONFIG_HOME nor HOME names a folder for the autostart entry");
}

Result<std::string> autostart_entry_text(const std::filesystem::path& program) {
    const std::string path = program.string();
    for (const char c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return fail("the program's path holds a control character, so it can't stand in an autostart entry");
        }
    }
    return fmt::format(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Version=1.0\n"
        "Name=Kestrow Vostrel\n"
        "Exec={} --minimized\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n",
        entry_value(exec_argument(path)));
}

XdgAutostart::XdgAutostart(Result<std::filesystem::path> entry, std::filesystem::path program)
    : entry_(std::move(entry)), program_(std::move(program)) {}

std::unique_ptr<XdgAutostart> XdgAutostart::for_this_program() {
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return std::make_unique<XdgAutostart>(
        autostart_entry_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")), std::move(program));
}

Result<bool> XdgAutostart::is_enabled() const {
    if (!entry_) return std::unexpected(entry_.error());
    std::error_code error;
    const bool present = std::filesystem::exists(*entry_, error);
    if (error) return std::unexpected(os_failure(error).error());
    return present;
}

Result<void> XdgAutostart::enable() {
    if (!entry_) return std::unexpected(entry_.error());
    if (program_.empty()) return fail("the program's own path could not be read");
    auto text = autostart_entry_text(program_);
    if (!text) return std::unexpected(text.error());
    std::error_code error;
    std::filesystem::create_directories(entry_->parent_path(), error);
    if (error) return os_failure(error);
    return file::write_durably(*entry_, *text, kEntryMode);
}

Result<void> XdgAutostart::disable() {
    if (!entry_) return std::unexpected(entry_.error());
    return file::remove_if_exists(*entry_);
}

}  // namespace vostrel::app
