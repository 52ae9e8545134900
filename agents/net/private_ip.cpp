#include "agents/net/private_ip.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace vostrel::net {
namespace {

struct V4Range {
    std::uint32_t base;
    int prefix;
};

constexpr std::uint32_t v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return (std::uint32_t{a} << 24) | (std::uint32_t{b} << 16) | (std::uint32_t{c} << 8) | d;
}

constexpr V4Range blocked_v4[] = {
    {v4(0, 0, 0, 0), 8},       // this network
    {v4(10, 0, 0, 0), 8},      // private
    {v4(100, 64, 0, 0), 10},   // shared address space
    {v4(127, 0, 0, 0), 8},     // loopback
    {v4(169, 254, 0, 0), 16},  // link-local, cloud metadata
    {v4(172, 16, 0, 0), 12},   // private
    {v4(192, 168, 0, 0), 16},  // private
    {v4(224, 0, 0, 0), 4},     // multicast
    {v4(240, 0, 0, 0), 4},     // reserved, broadcast
};

bool in_range(std::uint32_t value, const V4Range& range) {
    const std::uint32_t mask = ~std::uint32_t{0} << (32 - range.prefix);
    return (value & mask) == range.base;
}

bool is_private_v4(std::uint32_t value) {
    for (const V4Range& range : blocked_v4) {
        if (in_range(value, range)) return true;
    }
    return false;
}

// Bits [first, first + 32) of the address read as an IPv4 address.
std::uint32_t v4_at_bit(const IpAddress& address, int first_bit) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value = (value << 8) | address.bytes[static_cast<std::size_t>(first_bit / 8 + i)];
    }
    return value;
}

bool bytes_zero(const IpAddress& address, int first_byte, int end_byte) {
    for (int i = first_byte; i < end_byte; ++i) {
        if (address.bytes[static_cast<std::size_t>(i)] != 0) return false;
    }
    return true;
}

// The IPv4 addresses a NAT64 address under 64:ff9b:1::/48 (local-use
// translators) may carry. A local translator picks its own prefix length
// (48, 56, 64 or 96) and skips byte 8; a layout counts when the bytes it
// leaves empty are zero.
std::vector<std::uint32_t> local_nat64_candidates(const IpAddress& address) {
    std::vector<std::uint32_t> out{v4_at_bit(address, 96)};
    const auto b = [&](int i) { return address.bytes[static_cast<std::size_t>(i)]; };
    const auto join = [&](int p, int q, int r, int s) {
        return v4(b(p), b(q), b(r), b(s));
    };
    if (b(8) == 0) {
        if (bytes_zero(address, 11, 16)) out.push_back(join(6, 7, 9, 10));   // /48
        if (bytes_zero(address, 12, 16)) out.push_back(join(7, 9, 10, 11));  // /56
        if (bytes_zero(address, 13, 16)) out.push_back(join(9, 10, 11, 12)); // /64
    }
    return out;
}

bool has_prefix(const IpAddress& address, std::initializer_list<std::uint8_t> prefix) {
    std::size_t i = 0;
    for (const std::uint8_t byte : prefix) {
        if (address.bytes[i++] != byte) return false;
    }
    return true;
}

// The IPv4 address an IPv6 form is judged by, when it has one.
std::optional<std::uint32_t> embedded_v4(const IpAddress& address) {
    // ::ffff:a.b.c.d (mapped) and ::a.b.c.d (compatible).
    if (bytes_zero(address, 0, 10)) {
        const bool mapped = address.bytes[10] == 0xFF && address.bytes[11] == 0xFF;
        const bool compatible = address.bytes[10] == 0 && address.bytes[11] == 0;
        if (mapped || compatible) return v4_at_bit(address, 96);
    }
    // 64:ff9b::a.b.c.d, the well-known NAT64 prefix.
    if (has_prefix(address, {0x00, 0x64, 0xFF, 0x9B}) && bytes_zero(address, 4, 12)) {
        return v4_at_bit(address, 96);
    }
    // 2002:aabb:ccdd::/48, 6to4 with the IPv4 address in bits 16 to 47.
    if (has_prefix(address, {0x20, 0x02})) return v4_at_bit(address, 16);
    return std::nullopt;
}

bool is_private_v6(const IpAddress& address) {
    if (bytes_zero(address, 0, 15) && address.bytes[15] <= 1) return true;  // :: and ::1
    const std::uint8_t first = address.bytes[0];
    if (first == 0xFE && (address.bytes[1] & 0xC0) == 0x80) return true;  // fe80::/10
    if ((first & 0xFE) == 0xFC) return true;                               // fc00::/7
    if (first == 0xFF) return true;                                        // ff00::/8
    if (has_prefix(address, {0x00, 0x64, 0xFF, 0x9B, 0x00, 0x01})) {
        for (const std::uint32_t candidate : local_nat64_candidates(address)) {
            if (is_private_v4(candidate)) return true;
        }
        return false;
    }
    if (const auto inner = embedded_v4(address)) return is_private_v4(*inner);
    return false;
}

}  // namespace

bool is_private_ip(const IpAddress& address) {
    return address.is_v4() ? is_private_v4(address.v4_value()) : is_private_v6(address);
}

bool is_loopback_ip(const IpAddress& address) {
    const V4Range loopback{v4(127, 0, 0, 0), 8};
    if (address.is_v4()) return in_range(address.v4_value(), loopback);
    if (bytes_zero(address, 0, 15) && address.bytes[15] == 1) return true;
    const bool mapped = bytes_zero(address, 0, 10) && address.bytes[10] == 0xFF &&
                        address.bytes[11] == 0xFF;
    return mapped && in_range(v4_at_bit(address, 96), loopback);
}

}  // namespace vostrel::net
