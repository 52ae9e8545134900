#include "agents/secrets/parts_marker.hpp"

#include <algorithm>
#include <charconv>

namespace vostrel::secrets {
namespace {

constexpr std::string_view marker_prefix = "\x01parts:";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string parts_marker(std::uint64_t count) {
    std::string text(marker_prefix);
    text += std::to_string(count);
    return text;
}

std::optional<std::uint64_t> parse_parts_marker(std::string_view text) {
    if (!text.starts_with(marker_prefix)) return std::nullopt;
    std::string_view digits = text.substr(marker_prefix.size());
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty() || !std::ranges::all_of(digits, is_digit)) return std::nullopt;
    std::uint64_t count = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return count;
}

std::string part_entry_name(std::string_view name, std::uint64_t index) {
    std::string entry(name);
    entry += '#';
    entry += std::to_string(index);
    return entry;
}

}  // namespace vostrel::secrets
