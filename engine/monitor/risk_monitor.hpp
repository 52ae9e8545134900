#pragma once
// The risk monitor: the engine's own background task. Every period, while
// the Expert Advisor is online, one pass reads the account, decides the
// daily-loss and challenge auto-flatten, advances an emergency close,
// reconciles placed orders, repairs missing stops and tells the trader of
// positions without one. The pass keeps no state of its own, so a
// restarted task carries on where the engine's cells and rows stand.

#include <chrono>
#include <stop_token>

#include "engine/core/engine.hpp"

namespace vostrel::engine {

// One pass, its steps strictly in order. Never fails.
void risk_tick(Engine& engine, std::stop_token stop = {});

// The task body: a pass at once, then one per period; a late pass delays
// the schedule instead of bunching passes. Returns when `stop` is requested.
void run_risk_monitor(Engine& engine, std::chrono::milliseconds period, std::stop_token stop);

}  // namespace vostrel::engine
