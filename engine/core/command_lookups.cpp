#include "engine/core/command_lookups.hpp"

#include <fmt/format.h>

namespace vostrel::engine {

Result<std::vector<CommandRow>> commands_between(sql::Connection& db, std::optional<std::int64_t> from_ms,
                                                 std::optional<std::int64_t> to_ms, std::uint32_t limit) {
    std::vector<CommandRow> rows;
    auto read = db.query_all(fmt::format("SELECT {} FROM commands WHERE (?1 IS NULL OR created_at >= ?1) AND "
                                         "(?2 IS NULL OR created_at < ?2) ORDER BY created_at DESC, id DESC LIMIT ?3",
                                         command_row_columns),
                             [&](const sql::Row& row) { rows.push_back(command_row_from(row)); }, from_ms, to_ms,
                             static_cast<std::int64_t>(limit));
    if (!read) return std::unexpected(read.error());
    return rows;
}

void emit_command_event(Engine& engine, std::string_view id) {
    Result<std::optional<CommandRow>> read;
    {
        auto db = engine.trading_db.lock();
        read = command_by_id(*db, id);
    }
    if (!read || !*read) return;
    CommandRow& row = **read;
    std::optional<bridge::Ack> reply;
    if (row.ack) {
        if (auto parsed = bridge::parse_reply_line(*row.ack)) reply = std::move(*parsed);
    }
    engine.send_event(event::Command{std::move(row.id), std::move(row.source), std::move(row.wire),
                                     std::move(row.state), std::move(reply)});
}

}  // namespace vostrel::engine
