#include "agents/settings/section_rules.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/text_unicode.hpp"

namespace vostrel::settings {

bool within(double value, double low, double high) {
    return std::isfinite(value) && value >= low && value <= high;
}

std::string normalize_symbol(std::string_view symbol) { return text::to_upper(text::trim(symbol)); }

std::vector<std::string> normalize_symbols_in_order(const std::vector<std::string>& symbols) {
    std::vector<std::string> out;
    for (const auto& entry : symbols) {
        std::string symbol = normalize_symbol(entry);
        if (symbol.empty() || std::find(out.begin(), out.end(), symbol) != out.end()) continue;
        out.push_back(std::move(symbol));
    }
    return out;
}

std::vector<std::string> normalize_symbol_lists(const std::vector<std::string>& symbols) {
    std::vector<std::string> out;
    for (const auto& entry : symbols) {
        std::string symbol = normalize_symbol(entry);
        if (!symbol.empty()) out.push_back(std::move(symbol));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

namespace {

bool is_host_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

bool is_ipv6_char(char c) {
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' ||
           c == '.';
}

bool valid_port(std::string_view digits) {
    if (digits.empty() || digits.size() > 5) return false;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    unsigned port = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), port);
    return port >= 1 && port <= 65535;
}

bool valid_authority(std::string_view authority) {
    std::string_view host = authority;
    std::string_view port;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos || close < 3) return false;
        host = authority.substr(1, close - 1);
        if (!std::all_of(host.begin(), host.end(), is_ipv6_char)) return false;
        const std::string_view after = authority.substr(close + 1);
        if (after.empty()) return true;
        if (after.front() != ':') return false;
        return valid_port(after.substr(1));
    }
    if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (!valid_port(port)) return false;
    }
    return !host.empty() && !host.starts_with('.') && !host.starts_with('-') &&
           std::all_of(host.begin(), host.end(), is_host_char);
}

}  // namespace

bool is_web_address(std::string_view address, bool https_only) {
    std::string_view rest;
    if (address.starts_with("https://")) {
        rest = address.substr(8);
    } else if (!https_only && address.starts_with("http://")) {
        rest = address.substr(7);
    } else {
        return false;
    }
    if (std::any_of(address.begin(), address.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
        return false;
    }
    const auto path_start = rest.find_first_of("/?#");
    return valid_authority(rest.substr(0, path_start));
}

}  // namespace vostrel::settings
