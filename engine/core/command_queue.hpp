#pragma once
// The one in-memory command queue between the program and MetaTrader.
// A caller queues a command and waits for its outcome: the Expert Advisor's
// reply (OK or ERR alike), or an EngineError. A command not handed out
// within `pickup` (10 s) is never sent; its caller hears of it at its
// deadline, `pickup` + `grace` (30 s) after queueing.
//
// Trading commands (orders, stop and target changes, partial closes,
// close-all) are rows of `commands`, announced as "command" events and
// logged; queries live in memory only.

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/oneshot.hpp"
#include "engine/bridge/wire_reply.hpp"
#include "engine/bridge/wire_request.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/engine_error.hpp"

namespace vostrel::engine {

bool is_trading_command(const bridge::EaRequest& request);
// The lots of an order (BUY or SELL); nothing for every other request.
std::optional<double> order_lots(const bridge::EaRequest& request);

// A queued command whose caller has not yet taken its outcome.
struct PendingCommand {
    std::string id;
    std::string wire;
    std::string source;
    bool trading = false;
    std::optional<double> order_lots;
    Instant deadline;
    OneShotReceiver<bridge::Ack> reply;
};

// Steps before the wait: the id (given, else a new one), the wire line, a
// 'queued' row for a trading command (with an order's in-flight estimate
// and approval), the queue entry, and the "queued" event. Database when the
// row cannot be written: then nothing is queued.
EngineResult<PendingCommand> enqueue_command(Engine& engine, std::optional<std::string> id,
                                             const bridge::EaRequest& request, std::string_view source,
                                             std::optional<Approval> approval = std::nullopt);

// Waits for the reply or the deadline and records the outcome. A reply that
// arrives as the deadline passes is still taken. A stop request, or the
// engine's end_waits, abandons the wait (Abandoned); the command stays queued
// and a later reply is recorded as late.
EngineResult<bridge::Ack> await_outcome(Engine& engine, PendingCommand pending, std::stop_token stop = {});

// enqueue_command, then await_outcome.
EngineResult<bridge::Ack> enqueue_and_wait(Engine& engine, std::optional<std::string> id,
                                           const bridge::EaRequest& request, std::string_view source,
                                           std::optional<Approval> approval = std::nullopt,
                                           std::stop_token stop = {});

// Writes a trading command's new state (with the reply's line as its ack
// when there is one), logs it and sends the "command" event. Queries: nothing.
EngineResult<void> record_outcome(Engine& engine, bool trading, std::string_view id, std::string_view source,
                                  std::string_view wire, std::string_view state,
                                  const std::optional<bridge::Ack>& reply);

// Stores a refused command as 'blocked' and returns Blocked ("CODE: sentence"),
// or Database when it cannot be stored.
EngineError record_blocked(Engine& engine, const bridge::EaRequest& request, std::string_view source,
                           const Refusal& refusal, std::optional<std::string> id = std::nullopt);

// Takes the id's entry out of the queue's entries (the caller holds the queue).
std::optional<queue::QueueEntry> remove_queue_entry(queue::Inner& inner, std::string_view id);

}  // namespace vostrel::engine
