#include "engine/bridge/refusal.hpp"

namespace vostrel::bridge {
namespace {

constexpr std::size_t kMaxKept = 24;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_chart_char(char c) { return is_digit(c) || is_letter(c) || c == '#' || c == '-' || c == '.' || c == '_'; }

template <class Keep>
std::string keep_only(std::optional<std::string_view> text, Keep keep) {
    std::string out;
    if (!text) return out;
    for (const char c : *text) {
        if (out.size() == kMaxKept) break;
        if (keep(c)) out.push_back(c);
    }
    return out;
}

}  // namespace

std::string platform_text(std::optional<std::string_view> platform) {
    if (platform && platform->size() == 3 && ((*platform)[0] == 'm' || (*platform)[0] == 'M') &&
        ((*platform)[1] == 't' || (*platform)[1] == 'T') && (*platform)[2] == '5') {
        return "MT5";
    }
    return "MT4";
}

EaRefusal make_refusal(std::optional<std::string_view> login, std::optional<std::string_view> chart,
                       std::optional<std::string_view> platform, bool empty_key, bool outdated) {
    return EaRefusal{
        .account = keep_only(login, is_digit),
        .chart = keep_only(chart, is_chart_char),
        .platform = platform_text(platform),
        .empty_key = empty_key,
        .outdated = outdated,
    };
}

}  // namespace vostrel::bridge
