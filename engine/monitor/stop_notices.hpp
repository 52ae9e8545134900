#pragma once
// A single notice for each open position without a stop loss that no stop
// check follows (opened by hand, or by an order that asked for no stop).
// The app changes nothing; it only tells the trader once, and forgets a
// position once a complete list shows it with a stop or without it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/bridge/wire_reply.hpp"
#include "engine/core/engine.hpp"

namespace vostrel::engine {

struct PositionWithoutStop {
    std::string side;  // the row's TYPE
    std::int64_t ticket = 0;
    std::string symbol;  // empty when the row has none
    friend bool operator==(const PositionWithoutStop&, const PositionWithoutStop&) = default;
};

// Rows of a BUY or SELL position with a ticket of at least 1 and no usable
// SL, in row order.
std::vector<PositionWithoutStop> positions_without_stop(const std::vector<bridge::ReplyFields>& rows);

// One run of the risk monitor's notices step: at most once per 60 s on the
// monotonic clock (counted from the previous run's start, whatever its
// outcome), it asks "POSITIONSOPEN|ALL" and tells about new positions.
void report_positions_without_stop(Engine& engine);

}  // namespace vostrel::engine
