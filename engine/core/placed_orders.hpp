#pragma once
// Following orders that MetaTrader accepted as working orders until they
// fill, close or vanish.

#include "engine/core/engine.hpp"

namespace vostrel::engine {

// One step of the risk monitor's pass: asks the terminal for the lists the
// reply observer reconciles, and gives up on orders that stay missing.
void reconcile_placed_orders(Engine& engine);

}  // namespace vostrel::engine
