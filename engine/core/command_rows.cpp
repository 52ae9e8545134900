#include "engine/core/command_rows.hpp"

#include <fmt/format.h>

namespace vostrel::engine {

CommandRow command_row_from(const sql::Row& row) {
    return CommandRow{
        .id = row.text(0),
        .source = row.text(1),
        .wire = row.text(2),
        .state = row.text(3),
        .created_at = row.int64(4),
        .dispatched_at = row.optional_int64(5),
        .completed_at = row.optional_int64(6),
        .ack = row.optional_text(7),
        .filled_lots = row.optional_real(8),
        .remaining_lots = row.optional_real(9),
        .fill_state = row.optional_text(10),
        .ticket = row.optional_int64(11),
    };
}

Result<std::optional<CommandRow>> command_by_id(sql::Connection& db, std::string_view id) {
    return db.query_one(fmt::format("SELECT {} FROM commands WHERE id = ?1", command_row_columns), command_row_from,
                        id);
}

Result<void> insert_queued_command(sql::Connection& db, std::string_view id, std::string_view source,
                                   std::string_view wire, std::int64_t now_ms,
                                   const std::optional<std::string>& estimate_json, std::int64_t stop_repair) {
    return db.execute(
        "INSERT INTO commands (id, source, wire, state, created_at, in_flight_est, stop_repair) "
        "VALUES (?1, ?2, ?3, 'queued', ?4, ?5, ?6)",
        id, source, wire, now_ms, estimate_json, stop_repair);
}

Result<void> insert_blocked_command(sql::Connection& db, std::string_view id, std::string_view source,
                                    std::string_view wire, std::int64_t now_ms, std::string_view ack) {
    return db.execute(
        "INSERT INTO commands (id, source, wire, state, created_at, completed_at, ack) "
        "VALUES (?1, ?2, ?3, 'blocked', ?4, ?4, ?5)",
        id, source, wire, now_ms, ack);
}

Result<void> set_command_state(sql::Connection& db, std::string_view id, std::string_view state,
                               std::int64_t now_ms, const std::optional<std::string>& ack) {
    return db.execute("UPDATE commands SET state = ?2, completed_at = ?3, ack = COALESCE(?4, ack) WHERE id = ?1",
                      id, state, now_ms, ack);
}

Result<bool> settle_unanswered_command(sql::Connection& db, std::string_view id, std::string_view state,
                                       std::int64_t now_ms) {
    auto updated = db.execute(
        "UPDATE commands SET state = ?2, completed_at = ?3 WHERE id = ?1 AND state IN ('queued', 'dispatched')",
        id, state, now_ms);
    if (!updated) return std::unexpected(updated.error());
    return db.changes() > 0;
}

Result<void> mark_command_dispatched(sql::Connection& db, std::string_view id, std::int64_t now_ms) {
    return db.execute("UPDATE commands SET state = 'dispatched', dispatched_at = ?2 WHERE id = ?1", id, now_ms);
}

std::string_view fill_state_text(bridge::FillState state) {
    switch (state) {
        case bridge::FillState::Filled: return "filled";
        case bridge::FillState::Partial: return "partial";
        case bridge::FillState::Placed: return "placed";
        case bridge::FillState::NotReported: return "reported";
    }
    return "reported";
}

Result<void> write_command_fill(sql::Connection& db, std::string_view id, const bridge::Fill& fill) {
    return db.execute(
        "UPDATE commands SET filled_lots = ?2, remaining_lots = ?3, fill_state = ?4, ticket = ?5, "
        "placed_misses = 0 WHERE id = ?1",
        id, fill.filled_lots, fill.remaining_lots, fill_state_text(fill.state), fill.ticket);
}

}  // namespace vostrel::engine
