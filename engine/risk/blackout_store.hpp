#pragma once
// The trader's and the calendar's news blackouts in "trading.db", and the
// running challenge's own list beside them in memory.

#include <cstdint>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "core/sqlite.hpp"
#include "engine/core/engine.hpp"
#include "engine/risk/blackout.hpp"

namespace vostrel::risk {

// What the trader or the calendar asks to store.
struct NewBlackout {
    std::int64_t start_ms = 0;
    std::int64_t end_ms = 0;
    std::vector<std::string> symbols;
    std::string reason;
    std::string source = "manual";
    friend bool operator==(const NewBlackout&, const NewBlackout&) = default;
};

// The blackouts that end after `now_ms`, ordered by start, then id.
Result<std::vector<Blackout>> load_active_blackouts(sql::Connection& db, std::int64_t now_ms);

// Each symbol trimmed, upper-cased and stripped of "," and "|"; the empty
// ones dropped, the rest joined with "," in their order.
std::string stored_symbols(const std::vector<std::string>& symbols);

// The id of the stored row. A window that does not end after it starts is
// refused; reason and source are stored as given.
Result<std::int64_t> add_blackout(engine::Engine& engine, const NewBlackout& blackout);

// True when a row was deleted, false when none had that id.
Result<bool> remove_blackout(engine::Engine& engine, std::int64_t id);

// The stored blackouts not yet over by the engine's clock.
Result<std::vector<Blackout>> list_blackouts(engine::Engine& engine);

// Replaces the running challenge's whole list in one step.
void set_challenge_blackouts(engine::Engine& engine, std::vector<Blackout> blackouts);

}  // namespace vostrel::risk
