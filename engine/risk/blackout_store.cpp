#include "engine/risk/blackout_store.hpp"

#include <algorithm>
#include <utility>

#include "core/text_unicode.hpp"
#include "engine/core/engine_error.hpp"

namespace vostrel::risk {
namespace {

std::unexpected<Error> database_failure(const Error& error) {
    return fail(engine::EngineError::database(error.message).text());
}

std::vector<std::string> split_symbols(const std::string& joined) {
    std::vector<std::string> symbols;
    std::size_t from = 0;
    while (from <= joined.size()) {
        const std::size_t comma = std::min(joined.find(',', from), joined.size());
        if (comma > from) symbols.push_back(joined.substr(from, comma - from));
        from = comma + 1;
    }
    return symbols;
}

}  // namespace

Result<std::vector<Blackout>> load_active_blackouts(sql::Connection& db, std::int64_t now_ms) {
    std::vector<Blackout> blackouts;
    auto read = db.query_all(
        "SELECT id, start_ms, end_ms, symbols, reason, source FROM blackouts WHERE end_ms > ?1 "
        "ORDER BY start_ms, id",
        [&blackouts](const sql::Row& row) {
            blackouts.push_back(Blackout{
                .id = row.int64(0),
                .start_ms = row.int64(1),
                .end_ms = row.int64(2),
                .symbols = split_symbols(row.text(3)),
                .reason = row.text(4),
                .source = row.text(5),
            });
        },
        now_ms);
    if (!read) return database_failure(read.error());
    return blackouts;
}

std::string stored_symbols(const std::vector<std::string>& symbols) {
    std::string joined;
    for (const auto& symbol : symbols) {
        std::string cleaned;
        for (const char c : text::to_upper(text::trim(symbol))) {
            if (c != ',' && c != '|') cleaned.push_back(c);
        }
        if (cleaned.empty()) continue;
        if (!joined.empty()) joined.push_back(',');
        joined += cleaned;
    }
    return joined;
}

Result<std::int64_t> add_blackout(engine::Engine& engine, const NewBlackout& blackout) {
    if (blackout.start_ms >= blackout.end_ms) return fail("blackout must end after it starts");
    const std::string symbols = stored_symbols(blackout.symbols);
    const std::int64_t created_at = engine.wall_ms();
    auto db = engine.trading_db.lock();
    auto inserted = db->execute(
        "INSERT INTO blackouts (start_ms, end_ms, symbols, reason, source, created_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        blackout.start_ms, blackout.end_ms, symbols, blackout.reason, blackout.source, created_at);
    if (!inserted) return database_failure(inserted.error());
    return db->last_insert_rowid();
}

Result<bool> remove_blackout(engine::Engine& engine, std::int64_t id) {
    auto db = engine.trading_db.lock();
    auto deleted = db->execute("DELETE FROM blackouts WHERE id = ?1", id);
    if (!deleted) return database_failure(deleted.error());
    return db->changes() > 0;
}

Result<std::vector<Blackout>> list_blackouts(engine::Engine& engine) {
    const std::int64_t now_ms = engine.engine_clock().unix_ms;
    auto db = engine.trading_db.lock();
    return load_active_blackouts(*db, now_ms);
}

void set_challenge_blackouts(engine::Engine& engine, std::vector<Blackout> blackouts) {
    *engine.challenge_blackouts.lock() = std::move(blackouts);
}

}  // namespace vostrel::risk
