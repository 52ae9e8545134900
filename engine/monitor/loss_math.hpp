#pragma once
// The arithmetic of the maximum loss, shared by the account step and the
// account state view.

#include <optional>

#include "engine/monitor/loss_state.hpp"

namespace vostrel::engine {

// Halves away from zero, to `places` decimals.
double round_to(double value, int places);

// The high-water mark when trailing (the baseline when the mark is
// missing), else the baseline.
std::optional<double> max_loss_reference(const AccountState& state, bool trail_max_loss);

// (R - equity) / R * 100, at least 0, to four decimals; none without a
// reference above 0.
std::optional<double> drawdown_from(std::optional<double> reference, double equity);

}  // namespace vostrel::engine
