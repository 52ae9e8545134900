#include "agents/ea_setup/terminal_files.hpp"

#include <array>
#include <cctype>
#include <system_error>
#include <vector>

#include "core/durable_file.hpp"
#include "core/text_encoding.hpp"
#include "core/text_unicode.hpp"
#include "core/text_utf8.hpp"

namespace vostrel::ea_setup {
namespace fs = std::filesystem;

std::string_view platform_text(Platform platform) { return platform == Platform::mt5 ? "MT5" : "MT4"; }
std::string_view mql_folder(Platform platform) { return platform == Platform::mt5 ? "MQL5" : "MQL4"; }
std::string_view compiled_ea_name(Platform platform) {
    return platform == Platform::mt5 ? "Corvale.ex5" : "Corvale.ex4";
}
std::string_view ea_source_name(Platform platform) {
    return platform == Platform::mt5 ? "Corvale.mq5" : "Corvale.mq4";
}
std::string_view terminal_exe_name(std::optional<Platform> platform) {
    return platform == Platform::mt5 ? "terminal64.exe" : "terminal.exe";
}
fs::path experts_dir(const fs::path& data_dir, Platform platform) {
    return data_dir / mql_folder(platform) / "Experts";
}

std::optional<Platform> detect_platform(const fs::path& data_dir) {
    std::error_code ec;
    if (fs::is_directory(experts_dir(data_dir, Platform::mt5), ec)) return Platform::mt5;
    if (fs::is_directory(experts_dir(data_dir, Platform::mt4), ec)) return Platform::mt4;
    return std::nullopt;
}

std::optional<std::string> read_text_file(const fs::path& path) {
    auto bytes = file::read_file(path);
    if (!bytes) return std::nullopt;
    std::string_view content = *bytes;
    if (content.size() >= 2 && content[0] == '\xFF' && content[1] == '\xFE') {
        content.remove_prefix(2);
        content = content.substr(0, content.size() & ~std::size_t{1});
        auto text = text::utf16_to_utf8_strict(content, text::ByteOrder::little_endian);
        if (!text) return std::nullopt;
        return *std::move(text);
    }
    return text::to_valid_utf8(content);
}

std::vector<std::string_view> text_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::optional<fs::path> wine_prefix_of(const fs::path& data_dir) {
    fs::path at = data_dir.lexically_normal();
    if (!at.has_filename()) at = at.parent_path();
    // From the terminal's own folder upwards; an empty name matches any user.
    static constexpr std::array<std::string_view, 8> kUpwards{
        "", "Terminal", "MetaQuotes", "Roaming", "AppData", "", "users", "drive_c"};
    for (const std::string_view expected : kUpwards) {
        const std::string name = at.filename().string();
        if (name.empty() || name == "." || name == "..") return std::nullopt;
        if (!expected.empty() && name != expected) return std::nullopt;
        at = at.parent_path();
    }
    if (at.empty() || at == at.root_path()) return std::nullopt;
    return at;
}

std::optional<fs::path> linux_path_of(const fs::path& prefix, std::string_view windows_path) {
    if (windows_path.starts_with('/')) return fs::path(windows_path);
    if (windows_path.size() < 2 || windows_path[1] != ':' ||
        std::isalpha(static_cast<unsigned char>(windows_path[0])) == 0) {
        return std::nullopt;
    }
    const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(windows_path[0])));
    fs::path root = prefix / "dosdevices" / (std::string(1, drive) + ":");
    std::error_code ec;
    if (!fs::exists(root, ec)) {
        if (drive != 'c') return std::nullopt;
        root = prefix / "drive_c";
    }
    std::string rest(windows_path.substr(2));
    for (char& c : rest) {
        if (c == '\\') c = '/';
    }
    while (rest.starts_with('/')) rest.erase(0, 1);
    return rest.empty() ? root : root / rest;
}

std::string windows_path_of(const fs::path& prefix, const fs::path& path) {
    const fs::path drive_c = (prefix / "drive_c").lexically_normal();
    const fs::path relative = path.lexically_normal().lexically_relative(drive_c);
    std::string text;
    if (!relative.empty() && !relative.string().starts_with("..")) {
        text = "C:\\" + (relative == "." ? std::string() : relative.string());
    } else {
        text = "Z:" + path.lexically_normal().string();
    }
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    return text;
}

std::optional<std::string> origin_text(const fs::path& data_dir) {
    auto content = read_text_file(data_dir / "origin.txt");
    if (!content) return std::nullopt;
    const std::string_view trimmed = text::trim(*content);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::optional<fs::path> find_install_dir(const fs::path& data_dir) {
    const std::string_view exe = terminal_exe_name(detect_platform(data_dir));
    std::vector<fs::path> candidates;
    if (auto origin = origin_text(data_dir)) {
        if (auto prefix = wine_prefix_of(data_dir)) {
            if (auto mapped = linux_path_of(*prefix, *origin)) candidates.push_back(*mapped);
        }
    }
    candidates.push_back(data_dir);
    std::error_code ec;
    for (const auto& candidate : candidates) {
        if (fs::is_regular_file(candidate / exe, ec)) return candidate;
    }
    return std::nullopt;
}

}  // namespace vostrel::ea_setup
