#pragma once
// How a risk matter or a loss alert reaches the trader: a warning on the
// engine's log target, then a "risk" engine event with its code and message.

#include <string>
#include <vector>

#include "engine/core/engine.hpp"

namespace vostrel::engine {

inline constexpr std::string_view kEngineLogTarget = "vostrel_engine::engine";

struct Alert {
    std::string code;
    std::string message;
    friend bool operator==(const Alert&, const Alert&) = default;
};

void emit_risk_event(Engine& engine, std::string code, std::string message);

// Each alert in order, the same way.
void raise_alerts(Engine& engine, std::vector<Alert> alerts);

}  // namespace vostrel::engine
