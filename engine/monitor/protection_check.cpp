#include "engine/monitor/protection_check.hpp"

#include <algorithm>

namespace vostrel::engine {

namespace {

std::uint32_t counter(std::int64_t value) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, UINT32_MAX));
}

ProtectionCheck check_from_row(const sql::Row& r) {
    ProtectionCheck check;
    check.account = r.text(0);
    check.ticket = r.int64(1);
    check.symbol = r.text(2);
    check.side = r.text(3);
    check.state = check_state_from_name(r.text(4));
    check.stops_error = r.optional_text(5);
    check.missing_sl = counter(r.int64(6));
    check.missing = counter(r.int64(7));
    check.created_ms = r.int64(8);
    check.source = r.text(9);
    check.sl_price = r.optional_real(10);
    check.repair_tries = counter(r.int64(11));
    check.close_tries = counter(r.int64(12));
    check.repair_next_ms = r.int64(13);
    check.note = r.optional_text(14);
    return check;
}

}  // namespace

std::string_view check_state_name(CheckState state) {
    switch (state) {
        case CheckState::Unprotected: return "unprotected";
        case CheckState::Acknowledged: return "acknowledged";
        case CheckState::Pending: break;
    }
    return "pending";
}

CheckState check_state_from_name(std::string_view name) {
    if (name == "unprotected") return CheckState::Unprotected;
    if (name == "acknowledged") return CheckState::Acknowledged;
    return CheckState::Pending;
}

EngineResult<void> save_protection_check(sql::Connection& db, const ProtectionCheck& c, std::int64_t updated_ms) {
    auto written = db.execute(
        "INSERT INTO protection_checks (account, ticket, symbol, side, state, stops_error, missing_sl, missing, "
        "created_at, updated_at, source, sl_price, repair_tries, close_tries, repair_next_ms, note)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)\n"
        "ON CONFLICT (account, ticket) DO UPDATE SET symbol = ?3, side = ?4, state = ?5, stops_error = ?6, "
        "missing_sl = ?7, missing = ?8, updated_at = ?10, source = ?11, sl_price = ?12, repair_tries = ?13, "
        "close_tries = ?14, repair_next_ms = ?15, note = ?16",
        c.account, c.ticket, c.symbol, c.side, check_state_name(c.state), c.stops_error, c.missing_sl, c.missing,
        c.created_ms, updated_ms, c.source, c.sl_price, c.repair_tries, c.close_tries, c.repair_next_ms, c.note);
    if (!written) return std::unexpected(EngineError::database(written.error().message));
    return {};
}

EngineResult<std::vector<ProtectionCheck>> select_protection_checks(sql::Connection& db, std::string_view account) {
    std::vector<ProtectionCheck> checks;
    auto read = db.query_all(
        "SELECT account, ticket, symbol, side, state, stops_error, missing_sl, missing, created_at, source, "
        "sl_price, repair_tries, close_tries, repair_next_ms, note\n"
        "FROM protection_checks WHERE account = ?1 ORDER BY created_at, ticket",
        [&](const sql::Row& r) { checks.push_back(check_from_row(r)); }, account);
    if (!read) return std::unexpected(EngineError::database(read.error().message));
    return checks;
}

EngineResult<void> delete_protection_check(sql::Connection& db, std::string_view account, std::int64_t ticket) {
    auto deleted = db.execute("DELETE FROM protection_checks WHERE account = ?1 AND ticket = ?2", account, ticket);
    if (!deleted) return std::unexpected(EngineError::database(deleted.error().message));
    return {};
}

std::vector<ProtectionCheck> load_protection_checks(Engine& engine) {
    const auto account = current_account(engine);
    if (!account) return {};
    auto db = engine.trading_db.lock();
    auto checks = select_protection_checks(*db, *account);
    return checks ? std::move(*checks) : std::vector<ProtectionCheck>{};
}

}  // namespace vostrel::engine
