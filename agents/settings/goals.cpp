#include "agents/settings/goals.hpp"

#include <cmath>

namespace vostrel::settings {

Result<void> validate_goals(const Goals& goals) {
    const bool profit_ok = std::isfinite(goals.monthly_profit) && goals.monthly_profit >= 0.0 &&
                           goals.monthly_profit < 1'000'000'000.0;
    const bool r_ok = std::isfinite(goals.monthly_r) && goals.monthly_r >= 0.0 && goals.monthly_r < 1000.0;
    if (!profit_ok || !r_ok || goals.max_trades_week > 1000) return fail("a goal is out of range");
    return {};
}

}  // namespace vostrel::settings
