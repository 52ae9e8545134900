#pragma once
// The outbound address guard: outside calls (feeds, calendars, flows,
// sentiment) go only to plain http/https addresses of public hosts, never to
// this computer or a private network, whether named directly, through a
// host name or through a redirect. Refusals are values carrying a sentence;
// nothing here logs. The connection-time half lives in guarded_resolver.hpp.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "agents/net/ip_address.hpp"
#include "agents/net/outbound_allow.hpp"
#include "agents/net/web_url.hpp"
#include "core/result.hpp"

namespace vostrel::net {

namespace refusal {
inline constexpr std::string_view contains_spaces = "the address contains spaces";
inline constexpr std::string_view wrong_scheme = "the address must start with http:// or https://";
inline constexpr std::string_view has_credentials = "the address carries a user name or password";
inline constexpr std::string_view private_address =
    "the address points at this computer or a private network";
inline constexpr std::string_view local_name =
    "the address points at this computer or a local network name";
inline constexpr std::string_view resolves_private =
    "the address resolves to this computer or a private network";
}  // namespace refusal

// An address that passed the static rules, in the canonical form the HTTP
// client requests.
struct VettedUrl {
    WebUrl url;
    std::string host;  // name without trailing dots, dotted IPv4, or IPv6 without brackets
    std::uint16_t port = 0;  // the effective port
    std::optional<std::string> name_to_resolve;  // none when the host is an IP address
    bool loopback_admitted = false;  // an exact VOSTREL_OUTBOUND_ALLOW pair

    // "scheme://host[:port]/path?query": what the client hands to libcurl.
    std::string request_url() const;
    // Scheme, host and port: a redirect to another origin drops credentials.
    std::string origin() const;
};

// The static rules, with the canonical result the client needs.
Result<VettedUrl> vet_outbound_url(std::string_view address, const OutboundAllowList& allow);

// The host name still to resolve, nothing when the host is an allowed IP
// address, or the refusal. No network use.
Result<std::optional<std::string>> precheck_outbound_url(
    std::string_view address, const OutboundAllowList& allow = outbound_allow_list());

// Names outside calls never go to: empty, non-ASCII, "%", localhost and the
// local suffixes, and single-label names. Expects lower case, trailing dots removed.
bool is_blocked_name(std::string_view name);

// Whether a connection may go to this address: public, or loopback for an
// admitted host:port pair.
bool address_allowed(const IpAddress& address, bool loopback_admitted);

// Redirects: at most four are followed (five requested addresses in all);
// the next redirect response is handed back as it is.
inline constexpr std::size_t max_requests_in_chain = 5;

struct FollowRedirect {
    VettedUrl target;
};
struct StopRedirects {};
struct RefuseRedirect {
    std::string message;  // "redirect refused: {reason}"
};
using RedirectDecision = std::variant<FollowRedirect, StopRedirects, RefuseRedirect>;

// `chain`: the addresses requested so far, the first request included.
RedirectDecision guarded_redirect_policy(std::string_view target, std::span<const std::string> chain,
                                         const OutboundAllowList& allow = outbound_allow_list());

}  // namespace vostrel::net
