#pragma once
// The stored rows of the loss state: `daily_state` per (day, account) and
// `account_state` per account, in "trading.db".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/sqlite.hpp"
#include "engine/core/engine_error.hpp"
#include "engine/monitor/loss_state.hpp"

namespace vostrel::engine {

struct DailyRow {
    double start_equity = 0.0;
    bool loss_halted = false;
};

EngineResult<std::optional<DailyRow>> load_daily_state(sql::Connection& db, std::string_view day,
                                                       std::string_view account);
EngineResult<void> save_daily_state(sql::Connection& db, std::string_view day, std::string_view account,
                                    double start_equity, bool loss_halted);

// The stored fields of the account's row (derived ones at their defaults),
// or nothing without a row.
EngineResult<std::optional<AccountState>> load_account_state(sql::Connection& db, std::string_view account);
// `updated_ms`: the wall clock at the write.
EngineResult<void> save_account_state(sql::Connection& db, const AccountState& state, std::int64_t updated_ms);

}  // namespace vostrel::engine
