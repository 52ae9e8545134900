#pragma once
// The emergency close of an account: a record, stored as JSON per account
// in `emergency_close`, that holds new orders from the moment a loss limit
// calls for closing every position until MetaTrader shows the account flat
// or the trader acknowledges it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "core/sqlite.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/engine_error.hpp"

namespace vostrel::engine {

enum class EmergencyTrigger { DailyLoss, Challenge };
enum class EmergencyPhase { Requested, Closing, PartiallyClosed, OutcomeUnknown, VerifiedFlat, Resolved };

// "Daily loss limit", "Challenge auto-flatten".
std::string_view trigger_label(EmergencyTrigger trigger);
bool is_active(EmergencyPhase phase);
std::string_view phase_name(EmergencyPhase phase);

struct OpenPosition {
    std::int64_t ticket = 0;
    std::string symbol;
    std::string side;
    double lots = 0.0;
    friend bool operator==(const OpenPosition&, const OpenPosition&) = default;
};

struct Emergency {
    std::string account;
    EmergencyTrigger trigger = EmergencyTrigger::DailyLoss;
    std::string key;  // "daily:{day}" or "challenge:{day}"
    std::string reason;
    EmergencyPhase phase = EmergencyPhase::Requested;
    std::int64_t started_ms = 0;
    std::int64_t updated_ms = 0;
    std::uint32_t attempts = 0;
    std::optional<std::int64_t> next_ms;
    std::optional<std::uint32_t> total;
    std::uint32_t closed = 0;
    std::optional<std::vector<OpenPosition>> remaining;
    std::optional<std::string> last_error;
    bool gave_up = false;
    std::string note;
    friend bool operator==(const Emergency&, const Emergency&) = default;
};

// The fifteen keys in order; absent optional values as null.
std::string emergency_json(const Emergency& record);
// Null or missing optional keys read as none; unknown keys are ignored; any
// other missing key, a wrong type, or an unknown phase or trigger fails.
Result<Emergency> emergency_from_json(std::string_view text);

// "1 position", otherwise "{n} positions".
std::string count_text(std::size_t count);

EngineResult<std::optional<Emergency>> load_emergency(sql::Connection& db, std::string_view account);
EngineResult<void> write_emergency_row(sql::Connection& db, const Emergency& record, std::int64_t now_ms);
// Logs a failed write and carries on.
void save_emergency(Engine& engine, const Emergency& record);

// A new close for `account`, to be driven at once; none when one is already
// running there.
std::optional<Emergency> start_flatten(Engine& engine, const std::string& account, EmergencyTrigger trigger,
                                       const std::string& key, const std::string& reason);

// What the current account's stored close means for new orders: an active
// record, none (no account, no row, or a finished one), or an error when
// the row cannot be read; the risk gate holds on that error too.
EngineResult<std::optional<Emergency>> emergency_close_lookup(Engine& engine);

// The active record of the current account; none also when unreadable.
std::optional<Emergency> emergency_close_state(Engine& engine);

// The trader's acknowledgement: the current account's active (or
// unreadable) close ends `resolved`. False when there is none.
Result<bool> acknowledge_emergency(Engine& engine);

}  // namespace vostrel::engine
