#pragma once
// Position entries captured from filled intents: the permanent record that a
// MetaTrader position was opened on an account under a strategy approach,
// keyed by the account, the ticket's namespace and the opening ticket.
// Runs on the history connection with the lock held by the caller, inside
// the caller's transaction when it has one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "agents/intents/intent_store.hpp"
#include "core/json_value.hpp"
#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::intents {

// The account's `platform` text; nothing when the account row does not exist.
Result<std::optional<std::string>> account_platform(sql::Connection& db, std::int64_t account_id);

// "mt5_position" for a platform that trims to "mt5" in any case, else "mt4_ticket".
std::string_view position_namespace(std::string_view platform);

// How the approach of an intent's own fill is known: "captured" with a
// reference or plan, "none_planned" when the trader said so, else "not_recorded".
std::string_view capture_state_for(const StratIntent& intent);

// The entry for the intent's position: a new row, a blank row completed,
// or the row that already holds the intent or the position. Nothing when
// the intent has no account, the ticket is not above 0 or the account has
// no row.
Result<std::optional<std::int64_t>> strat_entry_capture(sql::Connection& db, const StratIntent& intent,
                                                        std::int64_t ticket, std::string_view captured_state,
                                                        const std::optional<json::Value>& evidence,
                                                        std::int64_t now_ms);

}  // namespace vostrel::intents
