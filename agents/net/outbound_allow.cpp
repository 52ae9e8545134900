#include "agents/net/outbound_allow.hpp"

#include <cstdlib>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "agents/net/private_ip.hpp"
#include "agents/net/web_url.hpp"
#include "core/log.hpp"

namespace vostrel::net {
namespace {

constexpr std::string_view separators = ", \t\r\n";

std::optional<AllowedEndpoint> parse_entry(std::string_view entry) {
    const std::size_t colon = entry.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    const std::string_view port_text = entry.substr(colon + 1);
    if (port_text.empty() || port_text.size() > 5 ||
        port_text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const unsigned port = static_cast<unsigned>(std::stoul(std::string(port_text)));
    if (port == 0 || port > 65535) return std::nullopt;

    const auto host = parse_web_host(entry.substr(0, colon));
    if (!host) return std::nullopt;
    if (host->is_ip()) {
        if (!is_loopback_ip(host->ip)) return std::nullopt;
        return AllowedEndpoint{host->ip.to_string(), static_cast<std::uint16_t>(port)};
    }
    std::string name = host->name;
    while (!name.empty() && name.back() == '.') name.pop_back();
    if (name != "localhost") return std::nullopt;
    return AllowedEndpoint{name, static_cast<std::uint16_t>(port)};
}

OutboundAllowList::Parsed read_environment() {
    const char* value = std::getenv(std::string(outbound_allow_variable).c_str());
    auto parsed = OutboundAllowList::parse(value == nullptr ? "" : value);
    for (const std::string& sentence : parsed.rejected) log::warn("outbound", "{}", sentence);
    if (!parsed.list.empty()) {
        std::vector<std::string> pairs;
        for (const AllowedEndpoint& e : parsed.list.entries()) {
            pairs.push_back(e.host.find(':') == std::string::npos
                                ? fmt::format("{}:{}", e.host, e.port)
                                : fmt::format("[{}]:{}", e.host, e.port));
        }
        log::warn("outbound", "{} lets outside calls reach this computer at {}",
                  outbound_allow_variable, fmt::join(pairs, ", "));
    }
    return parsed;
}

}  // namespace

OutboundAllowList::Parsed OutboundAllowList::parse(std::string_view text) {
    Parsed parsed;
    std::size_t start = 0;
    while (start < text.size()) {
        start = text.find_first_not_of(separators, start);
        if (start == std::string_view::npos) break;
        const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        const std::string_view entry = text.substr(start, end - start);
        start = end;
        if (const auto endpoint = parse_entry(entry)) {
            if (!parsed.list.admits(endpoint->host, endpoint->port)) {
                parsed.list.entries_.push_back(*endpoint);
            }
        } else {
            parsed.rejected.push_back(fmt::format(
                "{} entry \"{}\" is not a loopback host:port pair and is ignored",
                outbound_allow_variable, entry));
        }
    }
    return parsed;
}

bool OutboundAllowList::admits(std::string_view host, std::uint16_t port) const {
    for (const AllowedEndpoint& e : entries_) {
        if (e.host == host && e.port == port) return true;
    }
    return false;
}

const OutboundAllowList& outbound_allow_list() {
    static const OutboundAllowList list = read_environment().list;
    return list;
}

}  // namespace vostrel::net
