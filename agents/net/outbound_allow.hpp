#pragma once
// The one way to let outside calls reach this computer: exact loopback
// host:port pairs named in VOSTREL_OUTBOUND_ALLOW, for the stand-in servers
// of tests and self-hosting. Nothing else loosens the outbound guard.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vostrel::net {

inline constexpr std::string_view outbound_allow_variable = "VOSTREL_OUTBOUND_ALLOW";

struct AllowedEndpoint {
    std::string host;  // canonical: "127.0.0.1", "::1" or "localhost"
    std::uint16_t port = 0;

    friend bool operator==(const AllowedEndpoint&, const AllowedEndpoint&) = default;
};

class OutboundAllowList {
public:
    struct Parsed;

    OutboundAllowList() = default;

    // Entries separated by commas or white space, each "host:port" with a
    // loopback host ("127.0.0.1", "[::1]", "localhost"). Entries that are not
    // such pairs are left out and each gets a sentence in `rejected`.
    static Parsed parse(std::string_view text);

    // `host` in canonical form (see AllowedEndpoint).
    bool admits(std::string_view host, std::uint16_t port) const;

    bool empty() const { return entries_.empty(); }
    const std::vector<AllowedEndpoint>& entries() const { return entries_; }

private:
    std::vector<AllowedEndpoint> entries_;
};

struct OutboundAllowList::Parsed {
    OutboundAllowList list;
    std::vector<std::string> rejected;
};

// The process's list, read from VOSTREL_OUTBOUND_ALLOW on first use. A
// non-empty list and every rejected entry are logged as warnings, once.
const OutboundAllowList& outbound_allow_list();

}  // namespace vostrel::net
