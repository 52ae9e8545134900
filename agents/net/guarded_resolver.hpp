#pragma once
// Name resolution for outside calls: the system resolver, then the guard's
// filter, so a connection only ever goes to an allowed address.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/net/ip_address.hpp"
#include "agents/net/outbound_allow.hpp"
#include "core/result.hpp"

namespace vostrel::net {

// Resolves a host name; the error carries a sentence. Blocking.
using NameLookup =
    std::function<Result<std::vector<IpAddress>>(const std::string& name, std::uint16_t port)>;

// getaddrinfo, stream sockets, every family, in the system's order, without duplicates.
Result<std::vector<IpAddress>> system_lookup(const std::string& name, std::uint16_t port);

// The static rules, then the name's addresses: refused when any of them is
// blocked. A failed lookup passes, since the connection-time resolver checks
// again. Blocking (name lookup): keep it off I/O threads.
Result<void> check_outbound_url(std::string_view address, const NameLookup& lookup = system_lookup,
                                const OutboundAllowList& allow = outbound_allow_list());

class GuardedResolver {
public:
    explicit GuardedResolver(NameLookup lookup = system_lookup,
                             OutboundAllowList allow = outbound_allow_list());

    // The allowed addresses of `name`, in the order the system gave them:
    // blocked ones are dropped; none left is an error. Blocking.
    Result<std::vector<IpAddress>> resolve(std::string_view name, std::uint16_t port) const;

    const OutboundAllowList& allow_list() const { return allow_; }

private:
    NameLookup lookup_;
    OutboundAllowList allow_;
};

}  // namespace vostrel::net
