#pragma once
// How the simulated Expert Advisor reaches the bridge: plain HTTP requests,
// one connection each, as MetaTrader's WebRequest makes them. Behind an
// interface so the client's logic is tested without sockets.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vostrel::ea_sim {

struct HttpAnswer {
    unsigned status = 0;
    std::string body;
};

class BridgeTransport {
public:
    virtual ~BridgeTransport() = default;
    // `target` is the path with its query.
    virtual Result<HttpAnswer> get(std::string_view target) = 0;
    virtual Result<HttpAnswer> post(std::string_view target, std::string_view body) = 0;
};

struct BridgeAddress {
    std::string host;
    std::uint16_t port = 80;
};

// "http://HOST[:PORT][/]". Only plain http: the bridge listens on loopback
// without TLS.
Result<BridgeAddress> parse_bridge_url(std::string_view url);

class HttpTransport final : public BridgeTransport {
public:
    explicit HttpTransport(BridgeAddress address, std::chrono::seconds time_limit = std::chrono::seconds(10));

    Result<HttpAnswer> get(std::string_view target) override;
    Result<HttpAnswer> post(std::string_view target, std::string_view body) override;

private:
    Result<HttpAnswer> call(bool post, std::string_view target, std::string_view body);

    BridgeAddress address_;
    std::chrono::seconds time_limit_;
};

}  // namespace vostrel::ea_sim
