#pragma once
// The second stage of the checks of a new order, against a fresh terminal
// snapshot of its symbol, and the check that the snapshot belongs to the
// account the orders go to.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "engine/bridge/wire_request.hpp"
#include "engine/bridge/wire_snapshot.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/in_flight_orders.hpp"
#include "engine/risk/in_flight_merge.hpp"
#include "engine/risk/limited_live_cap.hpp"
#include "engine/risk/refusal.hpp"
#include "engine/risk/risk_limits.hpp"

namespace vostrel::risk {

// Nothing when the order may go on, else the first refusal. Only new
// orders are examined; every other request passes. An unattended order
// (source "auto" in any letter case) also counts the orders sent moments ago.
std::optional<Refusal> run_pretrade_checks(engine::Engine& engine, const bridge::EaRequest& request,
                                           const RiskLimits& limits, std::optional<double> day_start_equity,
                                           const bridge::TerminalSnapshot& snapshot, std::string_view source,
                                           const std::optional<LimitedLiveCap>& cap, std::int64_t now_ms);

// The same checks once the orders sent moments ago are read: `recent` is
// nothing for an attended order, else the order log's answer.
using RecentOrders = Result<std::vector<engine::InFlightOrder>>;
std::optional<Refusal> run_pretrade_checks_on(engine::Engine& engine, const bridge::EaRequest& request,
                                              const RiskLimits& limits, std::optional<double> day_start_equity,
                                              const bridge::TerminalSnapshot& snapshot,
                                              const std::optional<RecentOrders>& recent,
                                              const std::optional<LimitedLiveCap>& cap, std::int64_t now_ms);

// True for the source of orders nobody watches.
bool is_unattended_source(std::string_view source);

// Nothing when the snapshot's account is the engine's bound account.
std::optional<Refusal> require_account(engine::Engine& engine, const bridge::TerminalSnapshot& snapshot);

}  // namespace vostrel::risk
