#pragma once
// A stop check: a position whose order asked for a stop loss, followed until
// it carries one at the broker, has gone, or the trader has acknowledged it.
// One row of `protection_checks` per (account, ticket).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/sqlite.hpp"
#include "engine/bridge/wire_reply.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/engine_error.hpp"
#include "engine/monitor/positions_summary.hpp"

namespace vostrel::engine {

enum class CheckState { Pending, Unprotected, Acknowledged };

// "pending", "unprotected", "acknowledged".
std::string_view check_state_name(CheckState state);
// Exactly "unprotected" or "acknowledged" give those; anything else pending.
CheckState check_state_from_name(std::string_view name);

struct ProtectionCheck {
    std::string account;
    std::int64_t ticket = 0;
    std::string symbol;
    std::string side;  // "BUY" or "SELL"
    CheckState state = CheckState::Pending;
    std::optional<std::string> stops_error;
    std::uint32_t missing_sl = 0;
    std::uint32_t missing = 0;
    std::int64_t created_ms = 0;
    std::string source;
    std::optional<double> sl_price;
    std::uint32_t repair_tries = 0;
    std::uint32_t close_tries = 0;
    std::int64_t repair_next_ms = 0;
    std::optional<std::string> note;
    friend bool operator==(const ProtectionCheck&, const ProtectionCheck&) = default;
};

// `updated_ms`: the wall clock at the write.
EngineResult<void> save_protection_check(sql::Connection& db, const ProtectionCheck& check, std::int64_t updated_ms);
// The account's checks, oldest first (then by ticket).
EngineResult<std::vector<ProtectionCheck>> select_protection_checks(sql::Connection& db, std::string_view account);
EngineResult<void> delete_protection_check(sql::Connection& db, std::string_view account, std::int64_t ticket);

// The current account's checks; empty without a current account or when the
// read fails.
std::vector<ProtectionCheck> load_protection_checks(Engine& engine);

}  // namespace vostrel::engine
