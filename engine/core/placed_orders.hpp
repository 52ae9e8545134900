#pragma once
// Following orders that MetaTrader accepted as working orders (state
// 'placed') until a list shows them open, the history shows them filled, or
// they have vanished from both (then 'unknown', PLACED_NOT_FOUND).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/sqlite.hpp"
#include "engine/bridge/wire_reply.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/engine_error.hpp"
#include "engine/monitor/stop_checks.hpp"

namespace vostrel::engine {

// A command in state 'placed' that has a ticket.
struct PlacedOrder {
    std::string id;
    std::string wire;     // the order line that was sent
    std::string account;  // ACCOUNT of the stored reply; empty when unknown
    std::string source;
    std::int64_t ticket = 0;
    double remaining = 0.0;  // lots still working
    std::uint32_t misses = 0;  // complete lists in a row that lacked the ticket
    std::optional<double> point;  // from the stored in-flight estimate
    std::optional<Approval> approval;
    friend bool operator==(const PlacedOrder&, const PlacedOrder&) = default;
};

// Oldest first.
Result<std::vector<PlacedOrder>> load_placed_orders(sql::Connection& db);
// Rows changed (0 once the order is no longer placed).
Result<std::int64_t> set_placed_misses(sql::Connection& db, std::string_view id, std::uint32_t misses);
// Finishes a placed order as 'done' ("partial" while lots are left); false
// when it was no longer placed.
Result<bool> mark_placed_filled(sql::Connection& db, std::string_view id, std::int64_t now_ms, double filled_lots,
                                double lots_left);

// The stop an order line asked for.
struct OrderLineStop {
    std::string symbol;
    OrderSide side = OrderSide::Buy;
    std::uint32_t stop_points = 0;
    friend bool operator==(const OrderLineStop&, const OrderLineStop&) = default;
};
// Only for a BUY or SELL line whose fourth field is a stop distance above 0.
std::optional<OrderLineStop> order_line_stop(std::string_view wire);

// "lead_approved", "strategy_approved", else the command's source.
std::string stop_origin_label(std::string_view source, std::optional<Approval> approval);

// A SNAPSHOT or POSITIONS reply: finishes the orders it shows open, resets
// the misses of those it shows working, and counts a miss for the others
// when it lists every open position and working order.
void reconcile_placed_with_list(Engine& engine, const bridge::Ack& reply);
// A HISTORY reply: finishes the orders of its account that it shows filled.
void reconcile_placed_with_history(Engine& engine, const bridge::Ack& reply);

// One step of the risk monitor's pass: asks the terminal for the lists the
// reply observer reconciles, and gives up on orders that stay missing.
void reconcile_placed_orders(Engine& engine);

}  // namespace vostrel::engine
