#include "engine/core/in_flight_orders.hpp"

namespace vostrel::engine {

Result<std::vector<InFlightOrder>> review_open_commands(Engine&) { return std::vector<InFlightOrder>{}; }

Result<std::vector<InFlightOrder>> in_flight_orders(Engine&) { return std::vector<InFlightOrder>{}; }

}  // namespace vostrel::engine
