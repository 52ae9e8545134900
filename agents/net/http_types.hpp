#pragma once
// Requests and answers of the outbound HTTP client.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vostrel::net {

using HttpHeader = std::pair<std::string, std::string>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<HttpHeader> headers;
    std::string body;  // sent when not empty
};

struct HttpResponse {
    long status = 0;
    std::vector<HttpHeader> headers;  // of the last answer, in arrival order
    std::string body;
    std::string url;  // the address that gave this answer, after redirects

    // The first header of that name, compared without regard to case.
    std::optional<std::string_view> header(std::string_view name) const;
};

// Each feature sets its own limits and user agent.
struct HttpOptions {
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::milliseconds total_timeout{30'000};  // the whole redirect chain
    std::size_t max_body_bytes = 8 * 1024 * 1024;
    std::string user_agent;  // none sent when empty
};

}  // namespace vostrel::net
