#include "agents/net/web_url.hpp"

#include <idn2.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <memory>

#include <fmt/format.h>

#include "core/text_utf8.hpp"

namespace vostrel::net {
namespace {

// Reasons a web address does not parse.
constexpr std::string_view no_scheme = "relative URL without a base";
constexpr std::string_view empty_host = "empty host";
constexpr std::string_view bad_port = "invalid port number";
constexpr std::string_view bad_ipv4 = "invalid IPv4 address";
constexpr std::string_view bad_ipv6 = "invalid IPv6 address";
constexpr std::string_view bad_domain_character = "invalid domain character";
constexpr std::string_view bad_international_name = "invalid international domain name";

struct NetworkScheme {
    std::string_view name;
    std::uint16_t default_port;
};
constexpr std::array<NetworkScheme, 5> network_schemes{{
    {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}, {"ftp", 21},
}};

std::optional<std::uint16_t> default_port(std::string_view scheme) {
    for (const NetworkScheme& s : network_schemes) {
        if (s.name == scheme) return s.default_port;
    }
    return std::nullopt;
}

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_c0_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Code points that can never be part of a domain.
bool is_forbidden_domain_byte(unsigned char c) {
    if (c <= 0x20 || c == 0x7F) return true;
    constexpr std::string_view forbidden = "#%/:<>?@[\\]^|";
    return forbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

// Maps a name to its ASCII form: case folded, and through IDNA (UTS #46,
// non-transitional) when it holds anything outside ASCII.
Result<std::string> domain_to_ascii(const std::string& domain) {
    const bool ascii = std::all_of(domain.begin(), domain.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        std::string lower = domain;
        std::transform(lower.begin(), lower.end(), lower.begin(), ascii_lower);
        return lower;
    }
    if (!text::is_valid_utf8(domain)) return fail(std::string(bad_international_name));
    char* mapped = nullptr;
    const int rc = idn2_to_ascii_8z(domain.c_str(), &mapped, IDN2_NONTRANSITIONAL);
    const std::unique_ptr<char, decltype(&idn2_free)> owner(mapped, &idn2_free);
    if (rc != IDN2_OK || mapped == nullptr || *mapped == '\0') {
        return fail(std::string(bad_international_name));
    }
    return std::string(mapped);
}

// Percent-encodes what a request target may not carry as it is.
std::string encode_target_part(std::string_view part, std::string_view extra) {
    std::string out;
    out.reserve(part.size());
    for (const char ch : part) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x21 || c >= 0x7F || extra.find(ch) != std::string_view::npos) {
            out += fmt::format("%{:02X}", c);
        } else {
            out += ch;
        }
    }
    return out;
}

// Path and query from what follows the authority; the fragment is dropped.
std::string request_target(std::string_view rest) {
    rest = rest.substr(0, rest.find('#'));
    const std::size_t question = rest.find('?');
    std::string path(rest.substr(0, question));
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string target = path.empty() ? "/" : encode_target_part(path, "\"<>`{}");
    if (question != std::string_view::npos) {
        target += '?';
        target += encode_target_part(rest.substr(question + 1), "\"<>'");
    }
    return target;
}

Result<std::optional<std::uint16_t>> parse_port(std::string_view text, std::uint16_t scheme_default) {
    if (text.empty()) return std::optional<std::uint16_t>{};
    if (!std::all_of(text.begin(), text.end(), is_ascii_digit)) return fail(std::string(bad_port));
    const std::size_t first = std::min(text.find_first_not_of('0'), text.size());
    const std::string_view digits = text.substr(first);
    unsigned value = 0;
    if (digits.size() > 5) return fail(std::string(bad_port));
    if (!digits.empty()) std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (value > 65535) return fail(std::string(bad_port));
    if (value == scheme_default) return std::optional<std::uint16_t>{};
    return std::optional<std::uint16_t>{static_cast<std::uint16_t>(value)};
}

}  // namespace

std::string WebHost::serialized() const {
    if (kind == Kind::name) return name;
    return ip.is_v4() ? ip.to_string() : "[" + ip.to_string() + "]";
}

std::uint16_t WebUrl::effective_port() const {
    if (port) return *port;
    return default_port(scheme).value_or(0);
}

Result<WebHost> parse_web_host(std::string_view text) {
    if (text.empty()) return fail(std::string(empty_host));
    if (text.front() == '[') {
        if (text.size() < 2 || text.back() != ']') return fail(std::string(bad_ipv6));
        const auto ip = parse_ipv6_text(text.substr(1, text.size() - 2));
        if (!ip) return fail(std::string(bad_ipv6));
        return WebHost{WebHost::Kind::ip, {}, *ip};
    }
    const auto ascii = domain_to_ascii(percent_decode(text));
    if (!ascii) return std::unexpected(ascii.error());
    if (std::any_of(ascii->begin(), ascii->end(),
                    [](char c) { return is_forbidden_domain_byte(static_cast<unsigned char>(c)); })) {
        return fail(std::string(bad_domain_character));
    }
    if (ends_in_number(*ascii)) {
        const auto ip = parse_ipv4_host(*ascii);
        if (!ip) return fail(std::string(bad_ipv4));
        return WebHost{WebHost::Kind::ip, {}, *ip};
    }
    return WebHost{WebHost::Kind::name, *ascii, {}};
}

Result<WebUrl> parse_web_url(std::string_view text) {
    // Browsers drop surrounding control characters and spaces, and tabs and
    // line breaks anywhere.
    while (!text.empty() && is_c0_or_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_c0_or_space(text.back())) text.remove_suffix(1);
    std::string input;
    std::copy_if(text.begin(), text.end(), std::back_inserter(input),
                 [](char c) { return c != '\t' && c != '\n' && c != '\r'; });
    if (!text::is_valid_utf8(input)) return fail("the text is not valid UTF-8");

    if (input.empty() || !is_ascii_alpha(input.front())) return fail(std::string(no_scheme));
    std::size_t colon = 0;
    while (colon < input.size() && (is_ascii_alpha(input[colon]) || is_ascii_digit(input[colon]) ||
                                    input[colon] == '+' || input[colon] == '-' ||
                                    input[colon] == '.')) {
        ++colon;
    }
    if (colon == input.size() || input[colon] != ':') return fail(std::string(no_scheme));

    WebUrl url;
    url.scheme = input.substr(0, colon);
    std::transform(url.scheme.begin(), url.scheme.end(), url.scheme.begin(), ascii_lower);
    const auto scheme_default = default_port(url.scheme);
    if (!scheme_default) return url;

    std::string_view rest = std::string_view(input).substr(colon + 1);
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
    const std::size_t authority_end = std::min(rest.find_first_of("/\\?#"), rest.size());
    std::string_view authority = rest.substr(0, authority_end);

    // The last "@" ends the user info; earlier ones belong to it.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view userinfo = authority.substr(0, at);
        const std::size_t split = userinfo.find(':');
        url.username = std::string(userinfo.substr(0, split));
        if (split != std::string_view::npos) url.password = std::string(userinfo.substr(split + 1));
        authority.remove_prefix(at + 1);
        if (authority.empty()) return fail(std::string(empty_host));
    }

    // A colon outside brackets starts the port.
    std::size_t port_colon = std::string_view::npos;
    bool in_brackets = false;
    for (std::size_t i = 0; i < authority.size(); ++i) {
        if (authority[i] == '[') in_brackets = true;
        else if (authority[i] == ']') in_brackets = false;
        else if (authority[i] == ':' && !in_brackets) {
            port_colon = i;
            break;
        }
    }
    const std::string_view host_text = authority.substr(0, port_colon);
    if (host_text.empty()) return fail(std::string(empty_host));
    auto host = parse_web_host(host_text);
    if (!host) return std::unexpected(host.error());
    url.host = std::move(*host);
    if (port_colon != std::string_view::npos) {
        auto port = parse_port(authority.substr(port_colon + 1), *scheme_default);
        if (!port) return std::unexpected(port.error());
        url.port = *port;
    }
    url.target = request_target(rest.substr(authority_end));
    return url;
}

}  // namespace vostrel::net
