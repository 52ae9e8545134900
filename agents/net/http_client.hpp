#pragma once
// The HTTP client of every outside call. Each address, the first one and
// every redirect target, passes the outbound guard; names are resolved by us
// and only allowed addresses reach libcurl; redirects are followed here, at
// most four. Blocking: run it on a worker, never on an I/O thread.

#include <stop_token>

#include "agents/net/guarded_resolver.hpp"
#include "agents/net/http_types.hpp"
#include "core/result.hpp"

namespace vostrel::net {

class HttpClient {
public:
    explicit HttpClient(HttpOptions options = {}, GuardedResolver resolver = GuardedResolver{});

    // The last answer, whatever its status (a fifth redirect comes back as
    // it is), or a sentence: a guard refusal, "redirect refused: ...", a
    // body over the cap (code TOO_LARGE), TIMEOUT, CANCELLED when `stop` is
    // requested, or the transport failure.
    Result<HttpResponse> send(const HttpRequest& request, std::stop_token stop = {}) const;

    const HttpOptions& options() const { return options_; }

private:
    HttpOptions options_;
    GuardedResolver resolver_;
};

// Start-up: libcurl's process-wide set-up, and the loopback allow list read
// (and logged) before any feature calls out.
void prepare_outbound_calls();

}  // namespace vostrel::net
