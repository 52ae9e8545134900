#pragma once
// IPv4 and IPv6 addresses as plain values, with the textual forms web
// addresses use (WHATWG host rules) and conversion from socket addresses.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sockaddr;

namespace vostrel::net {

struct IpAddress {
    enum class Family { v4, v6 };

    Family family = Family::v4;
    // v4: the first four bytes; v6: all sixteen. Network byte order.
    std::array<std::uint8_t, 16> bytes{};

    static IpAddress v4(std::uint32_t value);
    static IpAddress v6(const std::array<std::uint16_t, 8>& pieces);

    bool is_v4() const { return family == Family::v4; }
    std::uint32_t v4_value() const;  // only for v4
    std::uint16_t v6_piece(int index) const;  // only for v6, index 0..7

    // "127.0.0.1", or the compressed IPv6 form without brackets ("::1").
    std::string to_string() const;

    friend bool operator==(const IpAddress&, const IpAddress&) = default;
};

// WHATWG IPv4 host parsing: one to four parts, each decimal, octal (leading
// 0) or hexadecimal (0x); the last part fills the remaining bytes. Returns
// nothing when the text is not such an address.
std::optional<IpAddress> parse_ipv4_host(std::string_view text);

// True when the last dot-separated part (ignoring one trailing dot) is a
// number, which makes a web host an IPv4 address rather than a name.
bool ends_in_number(std::string_view host);

// WHATWG IPv6 parsing of the text between the brackets, including "::"
// compression and a dotted IPv4 tail.
std::optional<IpAddress> parse_ipv6_text(std::string_view text);

// The address of an AF_INET or AF_INET6 socket address; nothing otherwise.
std::optional<IpAddress> ip_from_sockaddr(const sockaddr* address);

}  // namespace vostrel::net
