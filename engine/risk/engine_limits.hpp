#pragma once
// The engine's current risk limits: read as a whole copy, replaced as a
// whole record once it passes validation. Saving them is the caller's job.

#include "core/result.hpp"
#include "engine/core/engine.hpp"
#include "engine/risk/risk_limits.hpp"

namespace vostrel::risk {

RiskLimits risk_limits_get(engine::Engine& engine);

// The validation sentence when the limits are refused; the engine's record
// is then left as it was.
Result<void> set_risk_limits(engine::Engine& engine, const RiskLimits& limits);

}  // namespace vostrel::risk
