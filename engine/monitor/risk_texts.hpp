#pragma once
// Two read-only questions about the risk monitor: must every new order wait
// (a code and a sentence), and why is trading held at all right now.

#include <optional>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/engine_error.hpp"
#include "engine/monitor/loss_state.hpp"

namespace vostrel::engine {

// An unfinished emergency close of the current account, then its first
// unprotected position; nothing when neither holds. A stored emergency
// close that cannot be read holds the gate too (and is logged), so a
// damaged record never lets orders through.
std::optional<Refusal> risk_gate_text(Engine& engine);

// The trading halt, the daily halt, the account's halts or pause, then the
// gate's sentence; nothing when nothing holds.
std::optional<std::string> risk_state_text(Engine& engine, LossCells& cells);

}  // namespace vostrel::engine
