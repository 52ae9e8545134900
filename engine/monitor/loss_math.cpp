#include "engine/monitor/loss_math.hpp"

#include <algorithm>
#include <cmath>

namespace vostrel::engine {

double round_to(double value, int places) {
    const double scale = std::pow(10.0, places);
    return std::round(value * scale) / scale;
}

std::optional<double> max_loss_reference(const AccountState& state, bool trail_max_loss) {
    if (trail_max_loss && state.hwm_equity) return state.hwm_equity;
    return state.baseline_equity;
}

std::optional<double> drawdown_from(std::optional<double> reference, double equity) {
    if (!reference || !(*reference > 0)) return std::nullopt;
    return round_to(std::max((*reference - equity) / *reference * 100.0, 0.0), 4);
}

}  // namespace vostrel::engine
