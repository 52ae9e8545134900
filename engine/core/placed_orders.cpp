#include "engine/core/placed_orders.hpp"

namespace vostrel::engine {

void reconcile_placed_orders(Engine&) {}

}  // namespace vostrel::engine
