#include "agents/ea_setup/terminal_logs.hpp"

#include <map>
#include <vector>

#include "core/text_unicode.hpp"

namespace vostrel::ea_setup {
namespace {

constexpr std::string_view kEaName = "Corvale";

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The run of non-space characters at the start.
std::string_view first_word(std::string_view text) {
    std::size_t end = 0;
    while (end < text.size() && !is_ascii_space(text[end])) ++end;
    return text.substr(0, end);
}

}  // namespace

std::optional<std::string> extract_blocked_url(std::string_view line) {
    if (const std::size_t add = line.find("add http"); add != std::string_view::npos) {
        const std::string_view word = first_word(line.substr(add + 4));
        if (word.empty()) return std::nullopt;
        return std::string(word);
    }
    std::size_t start = line.find("http://");
    if (start == std::string_view::npos) start = line.find("https://");
    if (start == std::string_view::npos) return std::nullopt;
    const std::string_view word = first_word(line.substr(start));
    const std::size_t scheme_end = word.find("://");
    if (scheme_end == std::string_view::npos) return std::nullopt;
    const std::size_t path = word.find('/', scheme_end + 3);
    return std::string(word.substr(0, path));
}

std::optional<std::string> scan_experts_log(const std::filesystem::path& data_dir, Platform platform,
                                            std::string_view today) {
    const auto text = read_text_file(data_dir / mql_folder(platform) / "Logs" / (std::string(today) + ".log"));
    if (!text) return std::nullopt;
    std::optional<std::string> blocked;
    for (const std::string_view line : text_lines(*text)) {
        if (line.find(kEaName) == std::string_view::npos) continue;
        const std::string lower = text::to_lower(line);
        const bool refusal = lower.find("4060") != std::string::npos || lower.find("4014") != std::string::npos ||
                             (lower.find("webrequest") != std::string::npos &&
                              lower.find("not allowed") != std::string::npos);
        if (lower.find("reachable again") != std::string::npos || lower.find("initialized") != std::string::npos) {
            blocked.reset();
        } else if (refusal) {
            blocked = extract_blocked_url(line).value_or(std::string());
        }
    }
    return blocked;
}

bool scan_terminal_journal(const std::filesystem::path& data_dir, std::string_view today) {
    const auto text = read_text_file(data_dir / "logs" / (std::string(today) + ".log"));
    if (!text) return false;
    std::map<std::string, bool> loaded_by_chart;
    for (const std::string_view line : text_lines(*text)) {
        const std::size_t at = line.find(kEaName);
        if (at == std::string_view::npos) continue;
        std::string_view rest = line.substr(at + kEaName.size());
        const std::string lower = text::to_lower(rest);
        const bool loaded = lower.find("loaded successfully") != std::string::npos;
        if (!loaded && lower.find("removed") == std::string::npos) continue;
        rest = text::trim_start(rest);
        std::string key;
        for (const char c : rest) {
            if (is_ascii_space(c) || c == ':') break;
            if (c != '(' && c != ')') key.push_back(c);
        }
        loaded_by_chart[key] = loaded;
    }
    if (loaded_by_chart.empty()) return false;
    for (const auto& [chart, loaded] : loaded_by_chart) {
        if (loaded) return false;
    }
    return true;
}

}  // namespace vostrel::ea_setup
