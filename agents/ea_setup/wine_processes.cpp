#include "agents/ea_setup/wine_processes.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <system_error>

#include "agents/ea_setup/terminal_files.hpp"
#include "core/durable_file.hpp"

namespace vostrel::ea_setup {
namespace fs = std::filesystem;
namespace {

std::optional<pid_t> pid_of(const fs::path& entry) {
    const std::string name = entry.filename().string();
    pid_t pid = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (ec != std::errc() || end != name.data() + name.size() || pid <= 0) return std::nullopt;
    return pid;
}

std::vector<std::string> nul_separated(const fs::path& file) {
    std::vector<std::string> words;
    auto bytes = file::read_file(file);
    if (!bytes) return words;
    std::string_view rest = *bytes;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\0');
        words.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return words;
}

std::optional<std::string> wine_prefix_env(const fs::path& process_dir) {
    for (const auto& entry : nul_separated(process_dir / "environ")) {
        if (entry.starts_with("WINEPREFIX=") && entry.size() > 11) return entry.substr(11);
    }
    return std::nullopt;
}

std::string last_component_lower(std::string_view path) {
    const std::size_t cut = path.find_last_of("\\/");
    std::string name(cut == std::string_view::npos ? path : path.substr(cut + 1));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// The command-line word that names the program: the first, or the second
// after a "wine"/"wine64" loader.
std::optional<std::string> program_word(const std::vector<std::string>& words) {
    if (words.empty()) return std::nullopt;
    const std::string first = last_component_lower(words[0]);
    if ((first == "wine" || first == "wine64" || first.starts_with("wine-preloader") ||
         first.starts_with("wine64-preloader")) && words.size() > 1) {
        return words[1];
    }
    return words[0];
}

bool same_file(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const bool equal = fs::equivalent(a, b, ec);
    return !ec && equal;
}

std::vector<fs::path> process_dirs(const fs::path& proc_root) {
    std::vector<fs::path> dirs;
    std::error_code ec;
    for (fs::directory_iterator it(proc_root, ec), end; !ec && it != end; it.increment(ec)) {
        if (pid_of(it->path())) dirs.push_back(it->path());
    }
    std::sort(dirs.begin(), dirs.end());
    return dirs;
}

}  // namespace

std::vector<pid_t> processes_running(const fs::path& proc_root, const fs::path& prefix, const fs::path& exe) {
    std::vector<pid_t> found;
    for (const auto& dir : process_dirs(proc_root)) {
        const auto word = program_word(nul_separated(dir / "cmdline"));
        if (!word) continue;
        const fs::path own_prefix = wine_prefix_env(dir).value_or(prefix.string());
        const auto path = linux_path_of(own_prefix, *word);
        if (path && same_file(*path, exe)) found.push_back(*pid_of(dir));
    }
    return found;
}

std::vector<WineProcess> list_processes(const fs::path& proc_root) {
    std::vector<WineProcess> found;
    for (const auto& dir : process_dirs(proc_root)) {
        const auto word = program_word(nul_separated(dir / "cmdline"));
        if (word) found.push_back({*pid_of(dir), last_component_lower(*word)});
    }
    return found;
}

}  // namespace vostrel::ea_setup
