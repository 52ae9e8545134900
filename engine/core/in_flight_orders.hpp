#pragma once
// Orders sent but not yet listed by the terminal (or only just finished),
// read back from the order log, so risk checks can count them before the
// terminal shows their positions.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "engine/bridge/wire_reply.hpp"
#include "engine/core/engine.hpp"

namespace vostrel::engine {

// Sent: queued or handed out; Placed: working at the broker; DoneRecently:
// finished within 5 minutes; Unknown: no outcome and not yet reviewed.
enum class InFlightClass { Sent, Placed, DoneRecently, Unknown };

struct InFlightOrder {
    std::optional<std::int64_t> ticket;  // only when above 0
    std::optional<double> risk;
    std::optional<double> margin;
    std::optional<double> notional;
    std::string id;
    std::string symbol;
    std::string side;     // "BUY" or "SELL"
    std::string account;  // may be empty
    std::string base;
    std::string profit;
    std::string margin_ccy;
    std::string calc;
    std::optional<std::string> cap;
    double lots = 0.0;
    std::int64_t created_at = 0;
    std::uint32_t stop_points = 0;
    InFlightClass kind = InFlightClass::Sent;
    friend bool operator==(const InFlightOrder&, const InFlightOrder&) = default;
};

// Every such order, oldest first; the error is "database error: ...".
Result<std::vector<InFlightOrder>> review_open_commands(Engine& engine);
// The same, kept to the bound account (orders of no known account stay).
Result<std::vector<InFlightOrder>> in_flight_orders(Engine& engine);

// A SNAPSHOT or POSITIONS reply: the orders it shows as open positions (by
// ticket, else by their "vq-" comment) are no longer counted in flight.
void note_seen_open(Engine& engine, const bridge::Ack& reply);

}  // namespace vostrel::engine
