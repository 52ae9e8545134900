#pragma once
// The trader's (and the journal's) changes to the loss state: lifting the
// daily halt, pausing or un-pausing new orders, and acknowledging the
// maximum-loss halt.
//
// Until the first account reply after a start the cells are empty; each
// operation then first loads the current account's stored state, so that
// it acts on what is stored instead of reporting success for nothing. With
// no account known at all it refuses with "NO_ACCOUNT".

#include <cstdint>
#include <string>

#include "core/result.hpp"
#include "engine/core/engine.hpp"
#include "engine/monitor/loss_state.hpp"

namespace vostrel::engine {

// Moves today's start to the last equity (else the stored start) and lifts
// the daily halt and the day's flatten flag.
Result<void> clear_loss_halt(Engine& engine, LossCells& cells);

// on: pause new orders until `until_ms` for `reason` (an event when the end
// is new); off: lift the pause (callers pass until 0 and an empty reason).
Result<void> pause_after_loss_streak(Engine& engine, LossCells& cells, bool on, std::int64_t until_ms,
                                     std::string reason);

// Moves the baseline and high-water mark to the last equity (else keeps the
// baseline) and lifts the maximum-loss halt.
Result<void> acknowledge_max_loss(Engine& engine, LossCells& cells);

// "Paused after {reason}: new orders resume {Ddd HH:MM}." in local time.
std::string pause_text(const std::string& reason, std::int64_t until_ms);

}  // namespace vostrel::engine
