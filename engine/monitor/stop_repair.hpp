#pragma once
// Positions left without a stop loss that auto mode opened or the trader
// approved: the stop is sent again up to three times with growing waits,
// then the position is closed, each close preceded by a fresh list that
// confirms it is still without a stop. Other unprotected positions wait
// for the trader.

#include <cstdint>

#include "engine/core/engine.hpp"
#include "engine/monitor/protection_check.hpp"

namespace vostrel::engine {

// One step of the risk monitor's pass over the current account's checks.
void protect_positions(Engine& engine);

// A close attempt of a check whose stop could not be repaired.
void close_unprotected_position(Engine& engine, const ProtectionCheck& check, std::int64_t now_ms);

}  // namespace vostrel::engine
