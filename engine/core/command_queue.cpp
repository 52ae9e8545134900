#include "engine/core/command_queue.hpp"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/log.hpp"
#include "core/number_text.hpp"
#include "engine/bridge/wire_line.hpp"
#include "engine/core/command_rows.hpp"
#include "engine/monitor/reply_observer.hpp"

namespace vostrel::engine {
namespace {

constexpr std::string_view kOrders = "orders";
constexpr std::string_view kAccountChangedAck =
    "ACCOUNT_CHANGED: another MetaTrader account was connected before the EA picked it up; never sent to either "
    "account";

std::string reply_reason(const bridge::Ack& reply) { return reply.kind + " " + reply.detail.value_or(""); }

std::string lots_text(double lots) { return decimal_sentence_text(lots); }

EngineResult<bridge::Ack> finish_with_reply(Engine& engine, const PendingCommand& pending, bridge::Ack reply) {
    // The loss state, placed orders and stop checks follow every reply
    // before its caller acts on it.
    observe_reply(engine, reply);
    std::string state = reply.is_err ? "rejected" : "done";
    if (pending.order_lots) {
        if (auto fill = bridge::parse_fill_fields(reply, *pending.order_lots)) {
            Result<void> written;
            {
                auto db = engine.trading_db.lock();
                written = write_command_fill(*db, pending.id, *fill);
            }
            if (!written) {
                log::error(kOrders, "{} ({}): the fill couldn't be written to the order log ({}); its stop is still "
                                    "checked",
                           pending.wire, pending.source, EngineError::database(written.error().message).text());
            }
            if (fill->state == bridge::FillState::Placed) {
                state = "placed";
                log::warn(kOrders,
                          "{} ({}): MetaTrader accepted the order (#{}) but hasn't filled it yet; the app follows it "
                          "in MetaTrader's list",
                          pending.wire, pending.source, fill->ticket ? std::to_string(*fill->ticket) : "");
            } else if (fill->state == bridge::FillState::Partial) {
                log::warn(kOrders, "{} ({}): filled {} of {} lots; the rest is not sent again", pending.wire,
                          pending.source, lots_text(fill->filled_lots),
                          lots_text(fill->filled_lots + fill->remaining_lots));
            }
        }
    }
    if (auto recorded = record_outcome(engine, pending.trading, pending.id, pending.source, pending.wire, state, reply);
        !recorded) {
        log::error(kOrders, "{} ({}): MetaTrader answered ({}) but the order log couldn't record it ({}); its stop is "
                            "still checked",
                   pending.wire, pending.source, state, recorded.error().text());
        engine.send_event(event::Command{pending.id, pending.source, pending.wire, state, reply});
    }
    return reply;
}

enum class Unanswered { expired, unknown, account_changed };

EngineResult<bridge::Ack> finish_unanswered(Engine& engine, const PendingCommand& pending, Unanswered outcome) {
    switch (outcome) {
        case Unanswered::expired: {
            if (auto recorded = record_outcome(engine, pending.trading, pending.id, pending.source, pending.wire,
                                               "expired", std::nullopt);
                !recorded) {
                return std::unexpected(recorded.error());
            }
            return std::unexpected(EngineError::expired());
        }
        case Unanswered::unknown: {
            // The command may have been carried out: whatever the order log
            // says, the caller must hear that and where to look.
            if (auto recorded = record_outcome(engine, pending.trading, pending.id, pending.source, pending.wire,
                                               "unknown", std::nullopt);
                !recorded) {
                log::error(kOrders,
                           "{} ({}): the EA took the order but no reply arrived, and the order log couldn't record "
                           "it ({}). Check MetaTrader for an order with comment vq-{}.",
                           pending.wire, pending.source, recorded.error().text(), pending.id);
                engine.send_event(event::Command{pending.id, pending.source, pending.wire, "unknown", std::nullopt});
            }
            return std::unexpected(EngineError::no_ack(pending.id));
        }
        case Unanswered::account_changed: {
            if (!pending.trading) return std::unexpected(EngineError::account_changed());
            Result<void> written;
            {
                auto db = engine.trading_db.lock();
                written = set_command_state(*db, pending.id, "expired", engine.wall_ms(),
                                            std::string(kAccountChangedAck));
            }
            if (!written) return std::unexpected(EngineError::database(written.error().message));
            log::warn(kOrders, "{} ({}) was not sent: {}", pending.wire, pending.source, kAccountChangedAck);
            engine.send_event(event::Command{pending.id, pending.source, pending.wire, "expired", std::nullopt});
            return std::unexpected(EngineError::account_changed());
        }
    }
    return std::unexpected(EngineError::no_ack(pending.id));
}

}  // namespace

bool is_trading_command(const bridge::EaRequest& request) {
    return std::holds_alternative<bridge::request::Order>(request) ||
           std::holds_alternative<bridge::request::Modify>(request) ||
           std::holds_alternative<bridge::request::ClosePartial>(request) ||
           std::holds_alternative<bridge::request::CloseAll>(request);
}

std::optional<double> order_lots(const bridge::EaRequest& request) {
    if (const auto* order = std::get_if<bridge::request::Order>(&request)) return order->lots;
    return std::nullopt;
}

std::optional<queue::QueueEntry> remove_queue_entry(queue::Inner& inner, std::string_view id) {
    auto found = inner.entries.find(std::string(id));
    if (found == inner.entries.end()) return std::nullopt;
    std::optional<queue::QueueEntry> entry(std::move(found->second));
    inner.entries.erase(found);
    return entry;
}

EngineResult<PendingCommand> enqueue_command(Engine& engine, std::optional<std::string> given_id,
                                             const bridge::EaRequest& request, std::string_view source,
                                             std::optional<Approval> approval) {
    std::string id = given_id ? std::move(*given_id) : new_command_id(engine);
    std::string wire = bridge::command_wire_line(request, id);
    const bool trading = is_trading_command(request);
    const std::optional<double> lots = order_lots(request);

    if (trading) {
        std::optional<std::string> estimate;
        if (lots) {
            auto estimates = engine.in_flight_estimates.lock();
            if (auto found = estimates->find(id); found != estimates->end()) {
                estimate = in_flight::estimate_json(found->second);
            }
        }
        const std::int64_t stop_repair = lots ? stop_repair_code(approval) : 0;
        Result<void> inserted;
        {
            auto db = engine.trading_db.lock();
            inserted = insert_queued_command(*db, id, source, wire, engine.wall_ms(), estimate, stop_repair);
        }
        if (!inserted) return std::unexpected(EngineError::database(inserted.error().message));
    }

    const std::optional<std::string> account = current_account(engine);
    auto [sender, receiver] = oneshot<bridge::Ack>();
    const Instant now = engine.monotonic_now();
    {
        auto inner = engine.command_queue.inner.lock();
        inner->pending_ids.push_back(id);
        queue::QueueEntry entry;
        entry.waiter.emplace(std::move(sender));
        entry.wire = wire;
        entry.account = account;
        entry.enqueued_at = now;
        entry.pickup = engine.timeouts.pickup;
        entry.trading = trading;
        inner->entries.insert_or_assign(id, std::move(entry));
    }
    // Only announces: a 'queued' row is already written.
    (void)record_outcome(engine, trading, id, source, wire, "queued", std::nullopt);

    return PendingCommand{
        .id = std::move(id),
        .wire = std::move(wire),
        .source = std::string(source),
        .trading = trading,
        .order_lots = lots,
        .deadline = now + engine.timeouts.pickup + engine.timeouts.grace,
        .reply = std::move(receiver),
    };
}

EngineResult<bridge::Ack> await_outcome(Engine& engine, PendingCommand pending, std::stop_token stop) {
    // The caller's stop or the program quitting, whichever comes first.
    std::stop_source either;
    const std::stop_callback on_caller(stop, [&either] { either.request_stop(); });
    const std::stop_callback on_quit(engine.waits_end(), [&either] { either.request_stop(); });
    for (;;) {
        const Instant now = engine.monotonic_now();
        if (now >= pending.deadline) break;
        const auto slice = std::min<Instant::duration>(pending.deadline - now, engine.clocks.wait_slice);
        auto got = pending.reply.recv_for(either.get_token(), slice);
        if (auto* reply = std::get_if<bridge::Ack>(&got)) return finish_with_reply(engine, pending, std::move(*reply));
        if (std::holds_alternative<Closed>(got)) break;
        if (either.stop_requested()) return std::unexpected(EngineError::abandoned(pending.id));
    }

    // Closing and draining under the queue lock settles the race with the
    // reply handler, which hands a reply over under the same lock: either the
    // reply is already here, or every later one is refused and goes the late way.
    std::optional<bridge::Ack> arrived;
    Unanswered outcome = Unanswered::unknown;
    {
        auto inner = engine.command_queue.inner.lock();
        pending.reply.close();
        auto drained = pending.reply.try_recv();
        if (auto* reply = std::get_if<bridge::Ack>(&drained)) {
            arrived = std::move(*reply);
        } else if (auto entry = remove_queue_entry(*inner, pending.id)) {
            if (entry->dispatched) {
                outcome = Unanswered::unknown;
            } else if (entry->account_changed) {
                outcome = Unanswered::account_changed;
            } else {
                std::erase(inner->pending_ids, pending.id);
                outcome = Unanswered::expired;
            }
        }
    }
    if (arrived) return finish_with_reply(engine, pending, std::move(*arrived));
    return finish_unanswered(engine, pending, outcome);
}

EngineResult<bridge::Ack> enqueue_and_wait(Engine& engine, std::optional<std::string> id,
                                           const bridge::EaRequest& request, std::string_view source,
                                           std::optional<Approval> approval, std::stop_token stop) {
    auto pending = enqueue_command(engine, std::move(id), request, source, approval);
    if (!pending) return std::unexpected(pending.error());
    return await_outcome(engine, std::move(*pending), std::move(stop));
}

EngineResult<void> record_outcome(Engine& engine, bool trading, std::string_view id, std::string_view source,
                                  std::string_view wire, std::string_view state,
                                  const std::optional<bridge::Ack>& reply) {
    if (!trading) return {};
    if (state != "queued") {
        auto db = engine.trading_db.lock();
        if (reply) {
            if (auto written = set_command_state(*db, id, state, engine.wall_ms(), reply->raw); !written) {
                return std::unexpected(EngineError::database(written.error().message));
            }
        } else {
            auto settled = settle_unanswered_command(*db, id, state, engine.wall_ms());
            if (!settled) return std::unexpected(EngineError::database(settled.error().message));
            // A late reply was recorded first; it has been announced already.
            if (!*settled) return {};
        }
    }
    if (state == "expired") {
        log::warn(kOrders, "{} ({}) expired: the EA did not pick it up within 10 s (is MetaTrader connected?)", wire,
                  source);
    } else if (state == "unknown") {
        log::error(kOrders, "{} ({}): the EA took the order but no reply arrived. Check MetaTrader for an order with "
                            "comment vq-{}.",
                   wire, source, id);
    } else if (state == "rejected" && reply) {
        log::warn(kOrders, "MetaTrader rejected {} ({}): {}", wire, source, reply_reason(*reply));
    }
    engine.send_event(event::Command{std::string(id), std::string(source), std::string(wire), std::string(state),
                                     reply});
    return {};
}

EngineError record_blocked(Engine& engine, const bridge::EaRequest& request, std::string_view source,
                           const Refusal& refusal, std::optional<std::string> given_id) {
    std::string id = given_id ? std::move(*given_id) : new_command_id(engine);
    std::string wire = bridge::command_wire_line(request, id);
    std::string ack = refusal.code + ": " + refusal.sentence;
    Result<void> inserted;
    {
        auto db = engine.trading_db.lock();
        inserted = insert_blocked_command(*db, id, source, wire, engine.wall_ms(), ack);
    }
    if (!inserted) return EngineError::database(inserted.error().message);
    log::warn("risk", "Order blocked by the risk manager ({}): {} \u2014 {}", source, wire, ack);
    engine.send_event(event::Command{std::move(id), std::string(source), std::move(wire), "blocked", std::nullopt});
    return EngineError::blocked(std::move(ack));
}

}  // namespace vostrel::engine
