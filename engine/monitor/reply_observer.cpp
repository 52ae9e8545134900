#include "engine/monitor/reply_observer.hpp"

#include "engine/core/in_flight_orders.hpp"
#include "engine/core/placed_orders.hpp"
#include "engine/monitor/loss_tracking.hpp"
#include "engine/monitor/stop_checks.hpp"

namespace vostrel::engine {
namespace {

void positions_steps(Engine& engine, const bridge::Ack& reply) {
    reconcile_placed_with_list(engine, reply);
    observe_positions_for_stops(engine, reply);
    note_seen_open(engine, reply);
}

}  // namespace

void observe_reply(Engine& engine, const bridge::Ack& reply) {
    if (reply.is_err) return;
    if (reply.kind == "ACCOUNT") {
        observe_account_reply(engine, engine.loss, reply);
    } else if (reply.kind == "SNAPSHOT") {
        observe_account_reply(engine, engine.loss, reply);
        positions_steps(engine, reply);
    } else if (reply.kind == "POSITIONS") {
        positions_steps(engine, reply);
    } else if (reply.kind == "HISTORY") {
        reconcile_placed_with_history(engine, reply);
    }
}

}  // namespace vostrel::engine
