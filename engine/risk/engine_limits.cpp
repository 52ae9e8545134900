#include "engine/risk/engine_limits.hpp"

namespace vostrel::risk {

RiskLimits risk_limits_get(engine::Engine& engine) { return *engine.risk_limits.lock(); }

Result<void> set_risk_limits(engine::Engine& engine, const RiskLimits& limits) {
    // Validated before the lock so readers never wait on it.
    if (auto valid = validate_risk_limits(limits); !valid) return valid;
    *engine.risk_limits.lock() = limits;
    return {};
}

}  // namespace vostrel::risk
