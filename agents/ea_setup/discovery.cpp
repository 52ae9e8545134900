#include "agents/ea_setup/discovery.hpp"

#include <algorithm>
#include <system_error>

#include "agents/ea_setup/terminal_logs.hpp"
#include "agents/ea_setup/wine_processes.hpp"
#include "core/text_unicode.hpp"
#include "core/text_utf8.hpp"

namespace vostrel::ea_setup {
namespace fs = std::filesystem;
namespace {

std::string displayed(const fs::path& path) { return text::to_valid_utf8(path.string()); }

// The last component of a Windows or Linux path; none for a bare root or drive.
std::optional<std::string> last_component(std::string_view path) {
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
    const std::size_t cut = path.find_last_of("\\/");
    const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    if (name.empty() || (name.size() == 2 && name[1] == ':')) return std::nullopt;
    return text::to_valid_utf8(name);
}

std::optional<std::string> version_from_source(const fs::path& source) {
    const auto text = read_text_file(source);
    if (!text) return std::nullopt;
    for (const std::string_view line : text_lines(*text)) {
        if (line.find("#property version") == std::string_view::npos) continue;
        const std::size_t open = line.find('"');
        if (open == std::string_view::npos) return std::string();
        const std::string_view after = line.substr(open + 1);
        return std::string(after.substr(0, after.find('"')));
    }
    return std::nullopt;
}

TerminalInfo describe(const SetupEnv& env, const fs::path& data_dir, Platform platform) {
    TerminalInfo info;
    info.platform = platform;
    const fs::path experts = experts_dir(data_dir, platform);
    info.install_dir = origin_text(data_dir);
    if (info.install_dir) info.name = last_component(*info.install_dir).value_or("");
    if (info.name.empty()) info.name = displayed(data_dir.filename());
    std::error_code ec;
    info.ea_compiled = fs::is_regular_file(experts / compiled_ea_name(platform), ec);
    info.ea_version = installed_ea_version(experts, platform, info.ea_compiled);
    info.ea_installed = info.ea_compiled || info.ea_version.has_value();
    info.running = terminal_running(env, data_dir);
    if (info.running) {
        const std::string today = env.today ? env.today() : std::string();
        info.blocked_url = scan_experts_log(data_dir, platform, today);
        info.ea_removed = scan_terminal_journal(data_dir, today);
    }
    info.data_dir = displayed(data_dir);
    return info;
}

}  // namespace

nlohmann::ordered_json terminal_json(const TerminalInfo& t) {
    const auto optional = [](const std::optional<std::string>& v) {
        return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
    };
    return {{"data_dir", t.data_dir},       {"platform", platform_text(t.platform)},
            {"running", t.running},         {"install_dir", optional(t.install_dir)},
            {"name", t.name},               {"ea_installed", t.ea_installed},
            {"ea_compiled", t.ea_compiled}, {"ea_version", optional(t.ea_version)},
            {"blocked_url", optional(t.blocked_url)}, {"ea_removed", t.ea_removed}};
}

std::optional<std::string> installed_ea_version(const fs::path& experts, Platform platform, bool compiled) {
    if (compiled) {
        if (auto note = read_text_file(experts / kEaVersionFile)) {
            const std::string_view trimmed = text::trim(*note);
            if (!trimmed.empty()) return std::string(trimmed);
        }
    }
    return version_from_source(experts / ea_source_name(platform));
}

std::vector<fs::path> terminal_roots(const SetupEnv& env) {
    std::vector<fs::path> roots;
    std::vector<fs::path> seen;
    std::error_code ec;
    for (const auto& prefix : env.wine_prefixes) {
        const fs::path users = prefix / "drive_c" / "users";
        for (fs::directory_iterator it(users, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::path root = it->path() / "AppData" / "Roaming" / "MetaQuotes" / "Terminal";
            std::error_code root_ec;
            if (!fs::is_directory(root, root_ec)) continue;
            const fs::path canonical = fs::canonical(root, root_ec);
            if (root_ec || std::find(seen.begin(), seen.end(), canonical) != seen.end()) continue;
            seen.push_back(canonical);
            roots.push_back(root);
        }
        ec.clear();
    }
    return roots;
}

std::optional<fs::path> known_data_dir(const SetupEnv& env, const std::string& data_dir) {
    if (data_dir.empty()) return std::nullopt;
    std::error_code ec;
    const fs::path wanted = fs::weakly_canonical(fs::path(data_dir), ec);
    if (ec || !fs::is_directory(wanted, ec)) return std::nullopt;
    for (const auto& root : terminal_roots(env)) {
        std::error_code root_ec;
        if (fs::canonical(root, root_ec) == wanted.parent_path() && !root_ec) {
            return root / wanted.filename();
        }
    }
    return std::nullopt;
}

std::vector<TerminalInfo> discover_terminals(const SetupEnv& env) {
    std::vector<TerminalInfo> terminals;
    for (const auto& root : terminal_roots(env)) {
        std::error_code ec;
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            const auto platform = detect_platform(it->path());
            if (platform) terminals.push_back(describe(env, it->path(), *platform));
        }
    }
    return terminals;
}

std::vector<pid_t> terminal_processes(const SetupEnv& env, const fs::path& data_dir) {
    const auto install = find_install_dir(data_dir);
    if (!install) return {};
    const fs::path exe = *install / terminal_exe_name(detect_platform(data_dir));
    const fs::path prefix = wine_prefix_of(data_dir).value_or(fs::path());
    return processes_running(env.proc_root, prefix, exe);
}

bool terminal_running(const SetupEnv& env, const fs::path& data_dir) {
    return !terminal_processes(env, data_dir).empty();
}

}  // namespace vostrel::ea_setup
