#include "app/command_history.hpp"

#include <fmt/format.h>

#include <utility>

#include "engine/core/engine_error.hpp"

namespace vostrel::app {
namespace {

// Needs review: never looked at, and either handed out with no outcome, or
// still queued when the program closed. The prefix is compared exactly: LIKE
// would ignore case and read "_" as any character.
constexpr std::string_view kNeedsReview =
    "reviewed_at IS NULL AND (state = 'unknown' OR (state = 'expired' AND substr(ack, 1, 14) = 'APP_RESTARTED:'))";

Error database_error(const Error& error) {
    return Error{engine::EngineError::database(error.message).text()};
}

template <class T>
nlohmann::ordered_json or_null(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// The first and second "|"-separated tokens.
std::pair<std::string, std::string> action_and_target(std::string_view wire) {
    const auto first = wire.find('|');
    if (first == std::string_view::npos) return {std::string(wire), {}};
    const auto rest = wire.substr(first + 1);
    return {std::string(wire.substr(0, first)), std::string(rest.substr(0, rest.find('|')))};
}

}  // namespace

Result<std::vector<engine::CommandRow>> recent_commands(engine::Engine& engine, std::uint32_t limit) {
    std::vector<engine::CommandRow> rows;
    auto db = engine.trading_db.lock();
    auto read = db->query_all(
        fmt::format("SELECT {} FROM commands ORDER BY created_at DESC, id DESC LIMIT ?1", engine::command_row_columns),
        [&rows](const sql::Row& row) { rows.push_back(engine::command_row_from(row)); },
        static_cast<std::int64_t>(limit));
    if (!read) return std::unexpected(database_error(read.error()));
    return rows;
}

Result<std::vector<UnresolvedCommand>> unresolved_commands(engine::Engine& engine) {
    std::vector<UnresolvedCommand> commands;
    const std::string sql = std::string("SELECT id, source, wire, state, created_at, dispatched_at, ack FROM commands WHERE ") +
                            std::string(kNeedsReview) + " ORDER BY created_at DESC, id DESC LIMIT ?1";
    auto db = engine.trading_db.lock();
    auto read = db->query_all(
        sql,
        [&commands](const sql::Row& row) {
            std::string wire = row.text(2);
            std::string state = row.text(3);
            auto [action, target] = action_and_target(wire);
            std::string kind = state == "unknown" ? "outcome_unknown" : "never_sent_restart";
            commands.push_back(UnresolvedCommand{
                .id = row.text(0),
                .source = row.text(1),
                .wire = std::move(wire),
                .action = std::move(action),
                .target = std::move(target),
                .kind = std::move(kind),
                .state = std::move(state),
                .created_at = row.int64(4),
                .dispatched_at = row.optional_int64(5),
                .note = row.optional_text(6),
            });
        },
        kUnresolvedCommandsLimit);
    if (!read) return std::unexpected(database_error(read.error()));
    return commands;
}

Result<bool> review_unresolved_command(engine::Engine& engine, std::string_view id) {
    const std::int64_t now_ms = engine.wall_ms();
    const std::string sql = "UPDATE commands SET reviewed_at = ?2 WHERE id = ?1 AND " + std::string(kNeedsReview);
    auto db = engine.trading_db.lock();
    auto updated = db->execute(sql, id, now_ms);
    if (!updated) return std::unexpected(database_error(updated.error()));
    return db->changes() > 0;
}

nlohmann::ordered_json command_row_json(const engine::CommandRow& row) {
    return nlohmann::ordered_json{
        {"id", row.id},
        {"source", row.source},
        {"wire", row.wire},
        {"state", row.state},
        {"created_at", row.created_at},
        {"dispatched_at", or_null(row.dispatched_at)},
        {"completed_at", or_null(row.completed_at)},
        {"ack", or_null(row.ack)},
        {"filled_lots", or_null(row.filled_lots)},
        {"remaining_lots", or_null(row.remaining_lots)},
        {"fill_state", or_null(row.fill_state)},
        {"ticket", or_null(row.ticket)},
    };
}

nlohmann::ordered_json unresolved_command_json(const UnresolvedCommand& command) {
    return nlohmann::ordered_json{
        {"id", command.id},
        {"source", command.source},
        {"wire", command.wire},
        {"action", command.action},
        {"target", command.target},
        {"kind", command.kind},
        {"state", command.state},
        {"created_at", command.created_at},
        {"dispatched_at", or_null(command.dispatched_at)},
        {"note", or_null(command.note)},
    };
}

}  // namespace vostrel::app
