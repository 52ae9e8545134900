#pragma once
// Reading web addresses the way browsers do (WHATWG URL rules) for the parts
// outside calls depend on: the scheme, user info, a canonical host (numeric
// IPv4 forms, bracketed IPv6, percent-escapes and international names
// resolved to one ASCII form), the port and the request target.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "agents/net/ip_address.hpp"
#include "core/result.hpp"

namespace vostrel::net {

struct WebHost {
    enum class Kind { name, ip };

    Kind kind = Kind::name;
    std::string name;  // Kind::name: ASCII, lower case, trailing dots kept
    IpAddress ip;      // Kind::ip

    bool is_ip() const { return kind == Kind::ip; }
    // The host as written in a canonical address: name, dotted IPv4 or [IPv6].
    std::string serialized() const;
};

struct WebUrl {
    std::string scheme;    // lower case
    std::string username;  // as written (still percent-encoded)
    std::string password;
    std::optional<WebHost> host;       // none for schemes without a network host
    std::optional<std::uint16_t> port; // none: the scheme's default port
    std::string target = "/";          // path and query, percent-encoded, no fragment

    bool is_http() const { return scheme == "http" || scheme == "https"; }
    std::uint16_t effective_port() const;
};

// Parses an absolute address. Schemes other than the network ones (http,
// https, ws, wss, ftp) come back with their scheme only. On failure the
// error's message is the reason, e.g. "invalid IPv4 address".
Result<WebUrl> parse_web_url(std::string_view text);

// The host part alone ("Example.COM", "0x7f.1", "[::1]", "b%C3%BCcher.de").
Result<WebHost> parse_web_host(std::string_view text);

}  // namespace vostrel::net
