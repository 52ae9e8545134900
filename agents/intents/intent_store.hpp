#pragma once
// Entry intents: the record, written just before an opening order goes to
// the engine, of what the order is for (account, channel, command id, symbol
// and side, requested size, strategy approach). It then follows the order:
// prepared, submitted, and filled, refused or unknown. The table's triggers
// keep intents from being deleted or changed apart from their outcome.
//
// Every function here runs on the history connection with the store lock
// held by the caller, except the start-up repair, which takes it itself.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "agents/history/history_store.hpp"
#include "core/json_value.hpp"
#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::intents {

enum class Channel { Manual, Rule, Ai, System };

// "manual", "rule", "ai", "system"
std::string_view channel_text(Channel channel);

// What a caller hands to strat_intent_prepare.
struct IntentInput {
    std::optional<std::int64_t> account_id;
    std::optional<std::int64_t> proposal_id;
    std::optional<std::int64_t> ref_id;
    std::optional<std::int64_t> plan_id;
    std::string symbol;  // as typed
    std::string side;    // as typed
    std::optional<std::string> command_id;
    json::Value requested = json::Value::object();
    bool none_planned = false;
    Channel channel = Channel::Manual;
};

// One row of `strat_intents`, fields in column order.
struct StratIntent {
    std::string id;
    std::int64_t created_ms = 0;
    std::optional<std::int64_t> account_id;
    std::string channel;
    std::optional<std::int64_t> proposal_id;
    std::optional<std::string> command_id;
    std::string symbol;
    std::string side;
    json::Value requested;  // null when the stored text is not JSON
    std::optional<std::int64_t> ref_id;
    std::optional<std::int64_t> plan_id;
    bool none_planned = false;
    std::string state;
    std::optional<std::int64_t> ticket;
    std::int64_t state_ms = 0;
    std::string detail;
    friend bool operator==(const StratIntent&, const StratIntent&) = default;
};

// A random version-4 UUID, lower-case 8-4-4-4-12.
std::string new_uuid_v4();

// "BUY" or "SELL" for a side that, trimmed and upper-cased, is exactly one of them.
std::optional<std::string> parse_side(std::string_view text);

// Trimmed and upper-cased (full Unicode rules), as symbols are stored and compared.
std::string normalized_symbol(std::string_view text);

// Inserts a prepared intent and gives its new id. Fails with "an entry is a
// BUY or a SELL", "an entry needs a symbol" or the store's sentence; nothing
// is written then.
Result<std::string> strat_intent_prepare(sql::Connection& db, const IntentInput& input, std::int64_t now_ms);

// Prepared to submitted; an intent already past prepared is left as it is.
Result<void> strat_intent_mark_submitted(sql::Connection& db, std::string_view intent_id, std::int64_t now_ms);

// The intent with that id, or nothing when there is none.
Result<std::optional<StratIntent>> strat_intent_from_row(sql::Connection& db, std::string_view intent_id);

// A row of the sixteen columns in table order.
Result<StratIntent> map_strat_intent_row(const sql::Row& row);

// Whether a terminal position (symbol and side as the terminal reports them)
// is the one the intent asked for: symbols compared trimmed and upper-cased,
// and a side that is neither BUY nor SELL never matches.
bool strat_intent_matches(const StratIntent& intent, std::string_view symbol, std::string_view side);

// The sixteen columns in table order, for selections of intents.
inline constexpr std::string_view kIntentColumns =
    "id, created_ms, account_id, channel, proposal_id, command_id, symbol, side, requested, ref_id, "
    "plan_id, none_planned, state, ticket, state_ms, detail";

// At start-up: intents left prepared or submitted by the last run become
// unknown. The number marked, or nothing when the update failed (logged).
std::optional<std::int64_t> strat_intents_mark_interrupted(history::HistoryStore& store, std::int64_t now_ms);

}  // namespace vostrel::intents
