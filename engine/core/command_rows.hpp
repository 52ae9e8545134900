#pragma once
// The statements on the `commands` table (the order log) that the queue,
// the hand-out and the reply handling run. Each takes the held connection;
// the caller holds the `trading_db` cell for that statement only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/sqlite.hpp"
#include "engine/bridge/wire_reply.hpp"

namespace vostrel::engine {

// A row of `commands` as the program reads it back.
struct CommandRow {
    std::string id;
    std::string source;
    std::string wire;
    std::string state;
    std::int64_t created_at = 0;
    std::optional<std::int64_t> dispatched_at;
    std::optional<std::int64_t> completed_at;
    std::optional<std::string> ack;
    std::optional<double> filled_lots;
    std::optional<double> remaining_lots;
    std::optional<std::string> fill_state;
    std::optional<std::int64_t> ticket;
    friend bool operator==(const CommandRow&, const CommandRow&) = default;
};

// Nothing when there is no row with that id.
// The columns of a CommandRow, in the order command_row_from reads them.
inline constexpr std::string_view command_row_columns =
    "id, source, wire, state, created_at, dispatched_at, completed_at, ack, filled_lots, remaining_lots, "
    "fill_state, ticket";
CommandRow command_row_from(const sql::Row& row);

Result<std::optional<CommandRow>> command_by_id(sql::Connection& db, std::string_view id);

// A trading command as it goes on the queue: state 'queued'.
Result<void> insert_queued_command(sql::Connection& db, std::string_view id, std::string_view source,
                                   std::string_view wire, std::int64_t now_ms,
                                   const std::optional<std::string>& estimate_json, std::int64_t stop_repair);

// A command the risk checks refused: state 'blocked', completed when created.
Result<void> insert_blocked_command(sql::Connection& db, std::string_view id, std::string_view source,
                                    std::string_view wire, std::int64_t now_ms, std::string_view ack);

// The new state with its time; an absent ack keeps the stored one.
Result<void> set_command_state(sql::Connection& db, std::string_view id, std::string_view state,
                               std::int64_t now_ms, const std::optional<std::string>& ack);

// The outcome of a command that got no reply ('expired' or 'unknown'), only
// while the row is still 'queued' or 'dispatched': a late reply that was
// recorded meanwhile is never overwritten. True when the row changed.
Result<bool> settle_unanswered_command(sql::Connection& db, std::string_view id, std::string_view state,
                                       std::int64_t now_ms);

Result<void> mark_command_dispatched(sql::Connection& db, std::string_view id, std::int64_t now_ms);

// "filled", "partial", "placed", "reported"
std::string_view fill_state_text(bridge::FillState state);

// The fill of an order reply; resets the placed-order miss count.
Result<void> write_command_fill(sql::Connection& db, std::string_view id, const bridge::Fill& fill);

}  // namespace vostrel::engine
