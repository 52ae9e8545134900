#include "agents/net/guarded_resolver.hpp"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "agents/net/outbound_guard.hpp"

namespace vostrel::net {

Result<std::vector<IpAddress>> system_lookup(const std::string& name, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int rc = getaddrinfo(name.c_str(), service.c_str(), &hints, &found);
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
    if (rc != 0) return fail(fmt::format("could not look up {} ({})", name, gai_strerror(rc)));

    std::vector<IpAddress> addresses;
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        const auto ip = ip_from_sockaddr(entry->ai_addr);
        if (ip && std::find(addresses.begin(), addresses.end(), *ip) == addresses.end()) {
            addresses.push_back(*ip);
        }
    }
    return addresses;
}

Result<void> check_outbound_url(std::string_view address, const NameLookup& lookup,
                                const OutboundAllowList& allow) {
    auto vetted = vet_outbound_url(address, allow);
    if (!vetted) return std::unexpected(vetted.error());
    if (!vetted->name_to_resolve) return {};
    const auto addresses = lookup(*vetted->name_to_resolve, 443);
    if (!addresses) return {};
    for (const IpAddress& ip : *addresses) {
        if (!address_allowed(ip, vetted->loopback_admitted)) {
            return fail(std::string(refusal::resolves_private));
        }
    }
    return {};
}

GuardedResolver::GuardedResolver(NameLookup lookup, OutboundAllowList allow)
    : lookup_(std::move(lookup)), allow_(std::move(allow)) {}

Result<std::vector<IpAddress>> GuardedResolver::resolve(std::string_view name,
                                                        std::uint16_t port) const {
    const std::string host(name);
    auto vetted = vet_outbound_url(fmt::format("https://{}:{}/", host, port), allow_);
    if (!vetted) return std::unexpected(vetted.error());

    auto addresses = lookup_(host, port);
    if (!addresses) return std::unexpected(addresses.error());
    if (addresses->empty()) return fail(fmt::format("{} has no address", host));
    std::erase_if(*addresses,
                  [&](const IpAddress& ip) { return !address_allowed(ip, vetted->loopback_admitted); });
    if (addresses->empty()) {
        return fail(fmt::format("{} resolves to this computer or a private network", host));
    }
    return addresses;
}

}  // namespace vostrel::net
