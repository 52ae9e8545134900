#include "engine/monitor/risk_event.hpp"

#include "core/log.hpp"

namespace vostrel::engine {

void emit_risk_event(Engine& engine, std::string code, std::string message) {
    log::warn(kEngineLogTarget, "{}", message);
    engine.send_event(event::Risk{std::move(code), std::move(message)});
}

void raise_alerts(Engine& engine, std::vector<Alert> alerts) {
    for (auto& alert : alerts) emit_risk_event(engine, std::move(alert.code), std::move(alert.message));
}

}  // namespace vostrel::engine
