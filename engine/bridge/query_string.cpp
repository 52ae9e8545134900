#include "engine/bridge/query_string.hpp"

#include <algorithm>

#include "core/text_utf8.hpp"

namespace vostrel::bridge {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string_view> QueryParams::get(std::string_view name) const {
    const auto found = values_.find(name);
    if (found == values_.end()) return std::nullopt;
    return std::string_view(found->second);
}

std::string form_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            bytes.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(c);  // a stray "%" stays as it is
        }
    }
    return text::to_valid_utf8(bytes);
}

Result<QueryParams> decode_query(std::string_view query, std::span<const std::string_view> names) {
    QueryParams params;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (pair.empty()) continue;

        const std::size_t eq = pair.find('=');
        std::string name = form_decode(pair.substr(0, eq));
        std::string value = eq == std::string_view::npos ? std::string{} : form_decode(pair.substr(eq + 1));
        if (std::find(names.begin(), names.end(), name) == names.end()) continue;
        if (params.get(name)) return fail("duplicate field `" + name + "`");
        params.set(std::move(name), std::move(value));
    }
    return params;
}

std::string query_failure_text(const Error& error) {
    return "Failed to deserialize query string: " + error.message;
}

}  // namespace vostrel::bridge
