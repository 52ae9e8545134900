#include "agents/net/outbound_guard.hpp"

#include <array>

#include <fmt/format.h>

#include "agents/net/private_ip.hpp"
#include "core/text_unicode.hpp"
#include "core/text_utf8.hpp"

namespace vostrel::net {
namespace {

bool has_inner_white_space(std::string_view trimmed) {
    for (const char32_t c : text::CodePoints(trimmed)) {
        if (text::is_white_space(c)) return true;
    }
    return false;
}

std::string strip_trailing_dots(std::string name) {
    while (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

Result<VettedUrl> vet_ip_host(VettedUrl vetted, const IpAddress& ip, const OutboundAllowList& allow) {
    vetted.host = ip.to_string();
    vetted.loopback_admitted = is_loopback_ip(ip) && allow.admits(vetted.host, vetted.port);
    if (!address_allowed(ip, vetted.loopback_admitted)) {
        return fail(std::string(refusal::private_address));
    }
    return vetted;
}

}  // namespace

std::string VettedUrl::request_url() const {
    const bool bracket = url.host && url.host->is_ip() && !url.host->ip.is_v4();
    std::string out = url.scheme + "://" + (bracket ? "[" + host + "]" : host);
    if (url.port) out += fmt::format(":{}", *url.port);
    return out + url.target;
}

std::string VettedUrl::origin() const { return fmt::format("{}://{}:{}", url.scheme, host, port); }

bool is_blocked_name(std::string_view name) {
    if (name.empty() || name == "localhost") return true;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '%') return true;
    }
    constexpr std::array<std::string_view, 4> local_suffixes{".localhost", ".local", ".internal",
                                                             ".home.arpa"};
    for (const std::string_view suffix : local_suffixes) {
        if (name.ends_with(suffix)) return true;
    }
    return name.find('.') == std::string_view::npos;
}

bool address_allowed(const IpAddress& address, bool loopback_admitted) {
    return !is_private_ip(address) || (loopback_admitted && is_loopback_ip(address));
}

Result<VettedUrl> vet_outbound_url(std::string_view address, const OutboundAllowList& allow) {
    const std::string_view trimmed = text::trim(address);
    if (has_inner_white_space(trimmed)) return fail(std::string(refusal::contains_spaces));

    auto parsed = parse_web_url(trimmed);
    if (!parsed) return fail(fmt::format("not a valid address ({})", parsed.error().message));
    if (!parsed->is_http()) return fail(std::string(refusal::wrong_scheme));
    if (!parsed->username.empty() || !parsed->password.empty()) {
        return fail(std::string(refusal::has_credentials));
    }

    VettedUrl vetted;
    vetted.url = std::move(*parsed);
    vetted.port = vetted.url.effective_port();
    const WebHost& host = *vetted.url.host;  // http(s) addresses always have one
    if (host.is_ip()) return vet_ip_host(std::move(vetted), host.ip, allow);

    std::string name = strip_trailing_dots(host.name);
    // "127.0.0.1." is a name to the parser but the address once the dot is gone.
    if (ends_in_number(name)) {
        if (const auto ip = parse_ipv4_host(name)) return vet_ip_host(std::move(vetted), *ip, allow);
    }
    vetted.loopback_admitted = name == "localhost" && allow.admits(name, vetted.port);
    if (is_blocked_name(name) && !vetted.loopback_admitted) {
        return fail(std::string(refusal::local_name));
    }
    vetted.host = name;
    vetted.name_to_resolve = std::move(name);
    return vetted;
}

Result<std::optional<std::string>> precheck_outbound_url(std::string_view address,
                                                         const OutboundAllowList& allow) {
    auto vetted = vet_outbound_url(address, allow);
    if (!vetted) return std::unexpected(vetted.error());
    return std::move(vetted->name_to_resolve);
}

RedirectDecision guarded_redirect_policy(std::string_view target, std::span<const std::string> chain,
                                         const OutboundAllowList& allow) {
    if (chain.size() >= max_requests_in_chain) return StopRedirects{};
    auto vetted = vet_outbound_url(target, allow);
    if (!vetted) return RefuseRedirect{"redirect refused: " + vetted.error().message};
    return FollowRedirect{std::move(*vetted)};
}

}  // namespace vostrel::net
