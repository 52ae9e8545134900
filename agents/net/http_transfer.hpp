#pragma once
// One request and its answer through libcurl, with the guard's pins: the
// vetted addresses handed over with CURLOPT_RESOLVE, every socket's peer
// checked before it connects, no proxy, no automatic redirects, http and
// https only, TLS verified, the body capped.

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "agents/net/http_types.hpp"
#include "agents/net/ip_address.hpp"
#include "agents/net/outbound_guard.hpp"
#include "core/result.hpp"

namespace vostrel::net {

// Adds a test certificate authority to the outbound client.
inline constexpr std::string_view ca_bundle_variable = "VOSTREL_CA_BUNDLE";

struct HopRequest {
    const VettedUrl& url;
    const std::vector<IpAddress>& addresses;  // empty when the host is an IP address
    std::string_view method;
    const std::vector<HttpHeader>& headers;
    std::string_view body;
    const HttpOptions& options;
    std::chrono::milliseconds time_left;
    std::stop_token stop;
};

struct HopResponse {
    HttpResponse response;
    std::optional<std::string> redirect_url;  // absolute, when the answer redirects
};

Result<HopResponse> perform_hop(const HopRequest& request);

// libcurl's process-wide set-up; safe to call from any thread, any number of times.
void ensure_curl_ready();

}  // namespace vostrel::net
