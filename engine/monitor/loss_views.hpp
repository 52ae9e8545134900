#pragma once
// Read-outs of the loss state for the status, the order checks, sizing and
// the trader's texts.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/engine_error.hpp"
#include "engine/monitor/loss_state.hpp"

namespace vostrel::engine {

// Today's tracker for the heartbeat's account (rolled first, so a read
// after the reset hour already shows the new day), with the count of BUY
// and SELL commands sent since the day began.
EngineResult<DayStatus> day_tracker_get(Engine& engine, LossCells& cells);

// A copy of the account state with the drawdown, the risk multiplier, the
// sizing risk and the weekend cut worked out.
AccountState account_state_get(Engine& engine, LossCells& cells);

// The sizing risk percentage of account_state_get.
double account_state_summary(Engine& engine, LossCells& cells);

// Why this account state holds new orders at `now_ms`, or nothing.
std::optional<std::string> account_state_text(const AccountState& state, std::int64_t now_ms);

}  // namespace vostrel::engine
