#pragma once
// The trader's and the calendar's news blackouts in "trading.db", and the
// running challenge's own list beside them in memory.

#include <cstdint>
#include <vector>

#include "core/result.hpp"
#include "core/sqlite.hpp"
#include "engine/core/engine.hpp"
#include "engine/risk/blackout.hpp"

namespace vostrel::risk {

// The blackouts that end after `now_ms`, ordered by start, then id.
Result<std::vector<Blackout>> load_active_blackouts(sql::Connection& db, std::int64_t now_ms);

}  // namespace vostrel::risk
