#include "app/page_server_checks.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

#include <fmt/format.h>

namespace vostrel::app {

namespace {

std::string lowercase(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The q value of one Accept-Encoding item's parameters (1 when absent).
double quality(std::string_view parameters) {
    while (!parameters.empty()) {
        const auto semicolon = parameters.find(';');
        const std::string_view parameter = trim(parameters.substr(0, semicolon));
        parameters = semicolon == std::string_view::npos ? std::string_view{}
                                                         : parameters.substr(semicolon + 1);
        if (parameter.size() < 2 || (parameter[0] != 'q' && parameter[0] != 'Q') ||
            parameter[1] != '=') {
            continue;
        }
        const std::string_view value = parameter.substr(2);
        double q = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), q);
        return error == std::errc() && end == value.data() + value.size() ? q : 0;
    }
    return 1;
}

}  // namespace

bool host_allowed(std::string_view host, std::uint16_t port) {
    const std::string given = lowercase(host);
    return given == fmt::format("127.0.0.1:{}", port) || given == fmt::format("localhost:{}", port);
}

bool origin_allowed(std::string_view origin, std::uint16_t port) {
    const std::string given = lowercase(origin);
    return given == fmt::format("http://127.0.0.1:{}", port) ||
           given == fmt::format("http://localhost:{}", port);
}

bool accepts_brotli(std::string_view accept_encoding) {
    std::optional<bool> brotli;
    std::optional<bool> any;
    while (!accept_encoding.empty()) {
        const auto comma = accept_encoding.find(',');
        const std::string_view item = accept_encoding.substr(0, comma);
        accept_encoding = comma == std::string_view::npos ? std::string_view{}
                                                          : accept_encoding.substr(comma + 1);
        const auto semicolon = item.find(';');
        const std::string coding = lowercase(trim(item.substr(0, semicolon)));
        const double q =
            semicolon == std::string_view::npos ? 1.0 : quality(item.substr(semicolon + 1));
        if (coding == "br") brotli = q > 0;
        if (coding == "*") any = q > 0;
    }
    return brotli.value_or(any.value_or(false));
}

std::optional<std::string_view> bearer_token(std::string_view authorization) {
    constexpr std::string_view scheme = "bearer ";
    if (authorization.size() <= scheme.size() ||
        lowercase(authorization.substr(0, scheme.size())) != scheme) {
        return std::nullopt;
    }
    const std::string_view token = trim(authorization.substr(scheme.size()));
    if (token.empty()) return std::nullopt;
    return token;
}

std::string_view target_path(std::string_view target) {
    return target.substr(0, target.find_first_of("?#"));
}

}  // namespace vostrel::app
