#pragma once
// What an order just sent will add to the book before the terminal lists it:
// its risk to the stop, margin, notional value and currencies, measured on
// the snapshot taken for it, kept under its command id.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/bridge/wire_request.hpp"
#include "engine/bridge/wire_snapshot.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/in_flight_estimate.hpp"

namespace vostrel::risk {

// The estimate of a new order; nothing for any other request. The risk is
// the terminal's own measurement when it made one, else derived from the
// contract data and the stop distance. A clock before 1970 counts as 0.
std::optional<engine::in_flight::Estimate> estimate_in_flight(const bridge::EaRequest& request,
                                                              const bridge::TerminalSnapshot& snapshot,
                                                              std::optional<std::string> cap_label,
                                                              std::int64_t now_ms);

// Stores the estimate of a new order under its command id, replacing an
// earlier one; other requests leave the map alone.
void record_in_flight_estimate(engine::Engine& engine, const std::string& command_id,
                               const bridge::EaRequest& request, const bridge::TerminalSnapshot& snapshot,
                               std::optional<std::string> cap_label);

}  // namespace vostrel::risk
