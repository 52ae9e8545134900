#pragma once
// The body of the background task "MetaTrader bridge": bind, serve, and on
// any failure publish the error, alert the trader once per streak and try
// again after a growing delay (5 s doubling up to 300 s), until stopped.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>

#include "core/recovering_mutex.hpp"
#include "engine/bridge/bridge_state.hpp"
#include "engine/bridge/http_server.hpp"

namespace vostrel::bridge {

using ErrorTextCell = RecoveringMutex<std::optional<std::string>>;
using ListenPortCell = std::atomic<std::uint16_t>;

// The trade alert of a failure streak. The receiver sends it as kind "risk",
// urgent, to the desktop, the in-app alerts and the phone.
struct BridgeAlert {
    std::string title;
    std::string body;
    friend bool operator==(const BridgeAlert&, const BridgeAlert&) = default;
};

struct BridgeTaskInputs {
    std::uint16_t port = 0;  // the bridge_port setting as loaded at start
    std::string api_key;     // the api_key setting as loaded at start
    std::shared_ptr<EngineLink> engine;
    std::shared_ptr<ErrorTextCell> error_text;   // written by this task only
    std::shared_ptr<ListenPortCell> listen_port;  // written by this task only
    std::function<void(const BridgeAlert&)> send_alert;
    // Blocks until the application is ready; false when stopped first.
    std::function<bool(std::stop_token)> wait_until_ready;
    // Lives for the whole run: the key lockout outlasts restarts of the task.
    std::shared_ptr<BridgeShared> shared;
};

// How the task binds, serves and waits; tests replace them.
struct BridgeTaskParts {
    std::function<std::expected<BridgeListener, std::error_code>(std::uint16_t)> bind = bind_bridge_listener;
    std::function<std::error_code(std::stop_token, BridgeListener, std::shared_ptr<EngineLink>, std::string,
                                  std::shared_ptr<BridgeShared>)>
        serve = serve_bridge;
    // Waits for the retry delay; false when stopped meanwhile.
    std::function<bool(std::stop_token, std::chrono::seconds)> sleep;
};

// min(5 × 2^min(n − 1, 6), 300) seconds for the n-th failure in a row (n ≥ 1).
std::chrono::seconds retry_delay(std::uint32_t failures);

std::string bind_failure_text(std::uint16_t port, std::error_code error);
std::string serve_failure_text(std::uint16_t port, std::error_code error);  // an empty error: plain end

// Returns only when `stop` is requested.
void bridge_server(std::stop_token stop, const BridgeTaskInputs& inputs, const BridgeTaskParts& parts = {});

}  // namespace vostrel::bridge
