#include "agents/net/http_client.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <variant>

#include <fmt/format.h>

#include "agents/net/http_transfer.hpp"
#include "agents/net/outbound_guard.hpp"

namespace vostrel::net {
namespace {

using Clock = std::chrono::steady_clock;

bool is_token(std::string_view text) {
    constexpr std::string_view extra = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || extra.find(c) != std::string_view::npos;
    });
}

bool is_header_value(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

Result<void> check_request_form(const HttpRequest& request) {
    if (!is_token(request.method)) {
        return fail(fmt::format("the request method \"{}\" is not valid", request.method));
    }
    for (const auto& [name, value] : request.headers) {
        if (!is_token(name) || !is_header_value(value)) {
            return fail(fmt::format("the request header \"{}\" is not valid", name));
        }
    }
    return {};
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool named(const HttpHeader& header, std::string_view name) {
    return std::equal(header.first.begin(), header.first.end(), name.begin(), name.end(),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

void drop_headers(std::vector<HttpHeader>& headers, std::initializer_list<std::string_view> names) {
    std::erase_if(headers, [&](const HttpHeader& h) {
        return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return named(h, n); });
    });
}

// The request as the next hop sends it.
struct Hop {
    VettedUrl url;
    std::string method;
    std::vector<HttpHeader> headers;
    std::string body;
};

// 303, and 301/302 after a POST, turn into a GET without a body (as browsers
// do); credentials never follow a redirect to another origin.
void retarget(Hop& hop, long status, VettedUrl target) {
    const bool to_get = (status == 303 && hop.method != "HEAD") ||
                        ((status == 301 || status == 302) && hop.method == "POST");
    if (to_get) {
        hop.method = "GET";
        hop.body.clear();
        drop_headers(hop.headers, {"content-type", "content-length", "content-encoding"});
    }
    if (target.origin() != hop.url.origin()) {
        drop_headers(hop.headers, {"authorization", "proxy-authorization", "cookie"});
    }
    hop.url = std::move(target);
}

}  // namespace

std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
    for (const HttpHeader& h : headers) {
        if (named(h, name)) return h.second;
    }
    return std::nullopt;
}

HttpClient::HttpClient(HttpOptions options, GuardedResolver resolver)
    : options_(std::move(options)), resolver_(std::move(resolver)) {}

Result<HttpResponse> HttpClient::send(const HttpRequest& request, std::stop_token stop) const {
    if (auto form = check_request_form(request); !form) return std::unexpected(form.error());
    auto first = vet_outbound_url(request.url, resolver_.allow_list());
    if (!first) return std::unexpected(first.error());

    const auto deadline = Clock::now() + options_.total_timeout;
    Hop hop{std::move(*first), request.method, request.headers, request.body};
    std::vector<std::string> chain{hop.url.request_url()};
    while (true) {
        if (stop.stop_requested()) {
            return fail("CANCELLED", fmt::format("the request to {} was cancelled", hop.url.host));
        }
        std::vector<IpAddress> addresses;
        if (hop.url.name_to_resolve) {
            auto resolved = resolver_.resolve(*hop.url.name_to_resolve, hop.url.port);
            if (!resolved) return std::unexpected(resolved.error());
            addresses = std::move(*resolved);
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return fail("TIMEOUT", fmt::format("{} did not answer in time", hop.url.host));
        }

        auto answer = perform_hop(HopRequest{hop.url, addresses, hop.method, hop.headers, hop.body,
                                             options_, left, stop});
        if (!answer) return std::unexpected(answer.error());
        const long status = answer->response.status;
        if (!is_redirect(status) || !answer->redirect_url) return std::move(answer->response);

        auto decision = guarded_redirect_policy(*answer->redirect_url, chain, resolver_.allow_list());
        if (std::holds_alternative<StopRedirects>(decision)) return std::move(answer->response);
        if (auto* refused = std::get_if<RefuseRedirect>(&decision)) return fail(refused->message);
        retarget(hop, status, std::move(std::get<FollowRedirect>(decision).target));
        chain.push_back(hop.url.request_url());
    }
}

void prepare_outbound_calls() {
    ensure_curl_ready();
    (void)outbound_allow_list();
}

}  // namespace vostrel::net
