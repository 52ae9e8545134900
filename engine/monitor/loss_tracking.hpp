#pragma once
// Keeps the loss state current from the Expert Advisor's account readings
// and turns losses into halts of new orders: the daily loss limit per
// trading day, the weekly limit per ISO week, the maximum loss from the
// baseline (or high-water mark), and the end of a loss-streak pause.

#include <cstdint>
#include <string_view>

#include "engine/bridge/wire_reply.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/engine_error.hpp"
#include "engine/monitor/loss_state.hpp"

namespace vostrel::engine {

// The account steps for an "ACCOUNT" or "SNAPSHOT" reply that carries
// ACCOUNT and a numeric EQUITY; anything else changes nothing. Never fails:
// its failures are logged.
void observe_account_reply(Engine& engine, LossCells& cells, const bridge::Ack& reply);

// Brings the tracker (whose lock the caller holds) to the current trading
// day and `account`, restoring that day's stored row.
EngineResult<void> roll_day_tracker(Engine& engine, DayTracker& tracker, std::uint32_t day_reset_hour,
                                    std::string_view account);

}  // namespace vostrel::engine
