#pragma once
// The names and files of a MetaTrader data folder inside a Wine prefix: the
// platform test, the program folder, the tolerant text reader and the
// mapping between Windows paths and the prefix's Linux paths.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vostrel::ea_setup {

enum class Platform { mt4, mt5 };

inline constexpr std::string_view kEaFilesVersion = "3.05";
inline constexpr std::string_view kEaVersionFile = "Corvale.version";

std::string_view platform_text(Platform platform);                 // "MT4" / "MT5"
std::string_view mql_folder(Platform platform);                    // "MQL4" / "MQL5"
std::string_view compiled_ea_name(Platform platform);              // "Corvale.ex4" / "Corvale.ex5"
std::string_view ea_source_name(Platform platform);                // "Corvale.mq4" / "Corvale.mq5"
std::string_view terminal_exe_name(std::optional<Platform> platform);  // "terminal.exe" / "terminal64.exe"
std::filesystem::path experts_dir(const std::filesystem::path& data_dir, Platform platform);

// MT5 when MQL5/Experts is a folder, else MT4 when MQL4/Experts is, else none.
std::optional<Platform> detect_platform(const std::filesystem::path& data_dir);

// The refusal of a folder detect_platform finds no platform in.
inline constexpr std::string_view kNotDataFolder = "not a MetaTrader data folder (no MQL4 or MQL5 inside)";

// Whole file; FF FE starts UTF-16LE (an unpaired surrogate makes it
// unreadable), anything else is UTF-8 with bad bytes replaced.
std::optional<std::string> read_text_file(const std::filesystem::path& path);

// The lines of a text, LF or CR LF ended, without their ends; no empty
// line after a final line end.
std::vector<std::string_view> text_lines(std::string_view text);

// The prefix of a data folder laid out as
// <prefix>/drive_c/users/<user>/AppData/Roaming/MetaQuotes/Terminal/<id>.
std::optional<std::filesystem::path> wine_prefix_of(const std::filesystem::path& data_dir);

// "C:\Program Files\X" inside the prefix (through dosdevices, else drive_c
// for C:); an absolute Linux path as it is. None for anything else.
std::optional<std::filesystem::path> linux_path_of(const std::filesystem::path& prefix,
                                                   std::string_view windows_path);

// The Windows form Wine shows for a Linux path: C: for drive_c, else Z:.
std::string windows_path_of(const std::filesystem::path& prefix, const std::filesystem::path& path);

// The trimmed text of "origin.txt", when it is there and not blank.
std::optional<std::string> origin_text(const std::filesystem::path& data_dir);

// The first of origin.txt's folder and the data folder that holds the
// platform's terminal executable as a regular file.
std::optional<std::filesystem::path> find_install_dir(const std::filesystem::path& data_dir);

}  // namespace vostrel::ea_setup
