#pragma once
// The bridge's HTTP/1.1 server (HTTP/1.0 too) on 127.0.0.1 only. Each
// connection is served concurrently; handlers run on a small worker pool so
// an engine call never holds up the socket I/O.

#include <cstdint>
#include <expected>
#include <memory>
#include <stop_token>
#include <string>
#include <system_error>

#include "engine/bridge/bridge_state.hpp"

namespace boost::asio {
class io_context;
}

namespace vostrel::bridge {

// A bound, listening socket with the port it is bound to.
class BridgeListener {
public:
    BridgeListener(BridgeListener&&) noexcept;
    BridgeListener& operator=(BridgeListener&&) noexcept;
    ~BridgeListener();

    std::uint16_t port() const { return port_; }

    struct Parts;

private:
    friend std::expected<BridgeListener, std::error_code> bind_bridge_listener(std::uint16_t port);
    friend std::error_code serve_bridge(std::stop_token, BridgeListener, std::shared_ptr<EngineLink>, std::string,
                                        std::shared_ptr<BridgeShared>);
    BridgeListener(std::unique_ptr<Parts> parts, std::uint16_t port);

    std::unique_ptr<Parts> parts_;
    std::uint16_t port_ = 0;
};

// Binds 127.0.0.1:port with SO_REUSEADDR (never SO_REUSEPORT), or gives the
// operating system's error. Port 0 takes any free port.
std::expected<BridgeListener, std::error_code> bind_bridge_listener(std::uint16_t port);

// Serves the route table on a fresh BridgeState until `stop` is requested
// (an empty error) or accepting fails (that error). The state, with its
// sessions, ends with the call.
std::error_code serve_bridge(std::stop_token stop, BridgeListener listener, std::shared_ptr<EngineLink> engine,
                             std::string api_key, std::shared_ptr<BridgeShared> shared);

}  // namespace vostrel::bridge
