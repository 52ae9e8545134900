#include "engine/monitor/loss_store.hpp"

namespace vostrel::engine {

namespace {

EngineError db_error(const Error& error) { return EngineError::database(error.message); }

}  // namespace

EngineResult<std::optional<DailyRow>> load_daily_state(sql::Connection& db, std::string_view day,
                                                       std::string_view account) {
    auto row = db.query_one(
        "SELECT start_equity, loss_halted FROM daily_state WHERE day = ?1 AND account = ?2",
        [](const sql::Row& r) {
            return DailyRow{r.real(0), r.int64(1) != 0};
        },
        day, account);
    if (!row) return std::unexpected(db_error(row.error()));
    return *row;
}

EngineResult<void> save_daily_state(sql::Connection& db, std::string_view day, std::string_view account,
                                    double start_equity, bool loss_halted) {
    auto written = db.execute(
        "INSERT INTO daily_state (day, account, start_equity, loss_halted) VALUES (?1, ?2, ?3, ?4)\n"
        "ON CONFLICT (day, account) DO UPDATE SET start_equity = ?3, loss_halted = ?4",
        day, account, start_equity, loss_halted);
    if (!written) return std::unexpected(db_error(written.error()));
    return {};
}

EngineResult<std::optional<AccountState>> load_account_state(sql::Connection& db, std::string_view account) {
    auto row = db.query_one(
        "SELECT baseline_equity, hwm_equity, week, week_start_equity, max_loss_halted, weekly_halted, "
        "paused_until_ms, pause_reason\nFROM account_state WHERE account = ?1",
        [&](const sql::Row& r) {
            AccountState state;
            state.account = std::string(account);
            state.baseline_equity = r.optional_real(0);
            state.hwm_equity = r.optional_real(1);
            state.week = r.text(2);
            state.week_start_equity = r.optional_real(3);
            state.max_loss_halted = r.int64(4) != 0;
            state.weekly_halted = r.int64(5) != 0;
            state.paused_until_ms = r.optional_int64(6);
            state.pause_reason = r.text(7);
            return state;
        },
        account);
    if (!row) return std::unexpected(db_error(row.error()));
    return *row;
}

EngineResult<void> save_account_state(sql::Connection& db, const AccountState& state, std::int64_t updated_ms) {
    auto written = db.execute(
        "INSERT INTO account_state (account, baseline_equity, hwm_equity, week, week_start_equity, "
        "max_loss_halted, weekly_halted, paused_until_ms, pause_reason, updated_at)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)\n"
        "ON CONFLICT (account) DO UPDATE SET baseline_equity = ?2, hwm_equity = ?3, week = ?4, "
        "week_start_equity = ?5, max_loss_halted = ?6, weekly_halted = ?7, paused_until_ms = ?8, "
        "pause_reason = ?9, updated_at = ?10",
        state.account, state.baseline_equity, state.hwm_equity, state.week, state.week_start_equity,
        state.max_loss_halted, state.weekly_halted, state.paused_until_ms, state.pause_reason, updated_ms);
    if (!written) return std::unexpected(db_error(written.error()));
    return {};
}

}  // namespace vostrel::engine
