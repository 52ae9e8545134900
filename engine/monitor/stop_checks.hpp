#pragma once
// Following filled positions until they carry a stop loss at the broker:
// recording a check after a fill, comparing the checks with every list of
// positions the terminal sends, and the trader's acknowledgement.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/bridge/wire_reply.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/engine_error.hpp"
#include "engine/monitor/protection_check.hpp"

namespace vostrel::engine {

enum class OrderSide { Buy, Sell };

// The stop the order asked for: a distance in points and the point size.
struct RequestedStop {
    std::uint32_t distance_points = 0;
    double point = 0.0;
};

// Called after an order reply that reports a fill, for orders that asked
// for a stop. Records nothing without a current account, for an "ERR"
// reply, a reply without fields or without a ticket of at least 1.
void record_stop_check(Engine& engine, const bridge::Ack& reply, std::string_view symbol, OrderSide side,
                       std::string_view source, std::optional<RequestedStop> requested);

// A list's verdict on each check of its account: stop back (dropped), still
// without a stop (unprotected at the second sighting), or gone (dropped at
// the second complete list in a row).
void check_stops_in_list(Engine& engine, const PositionsSummary& summary);

// The stop checks' share of a reply: a SNAPSHOT or all-symbols POSITIONS
// list goes through check_stops_in_list; anything else is ignored.
void observe_positions_for_stops(Engine& engine, const bridge::Ack& reply);

// True when an unprotected check of the current account with that ticket
// is now acknowledged; false when there is none.
EngineResult<bool> acknowledge_unprotected(Engine& engine, std::int64_t ticket);

// A TICKET value (trimmed; optional sign) and whether an SL value is a
// stop: trimmed, a number, positive and finite.
std::optional<std::int64_t> reply_ticket(const bridge::ReplyFields& row);
bool has_usable_stop(const bridge::ReplyFields& row);

}  // namespace vostrel::engine
