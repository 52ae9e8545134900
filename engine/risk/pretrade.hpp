#pragma once
// The second stage of the checks of a new order, against a fresh terminal
// snapshot of its symbol, and the check that the snapshot belongs to the
// account the orders go to.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bridge/wire_request.hpp"
#include "engine/bridge/wire_snapshot.hpp"
#include "engine/core/engine.hpp"
#include "engine/risk/refusal.hpp"
#include "engine/risk/risk_limits.hpp"

namespace vostrel::risk {

// The caps of a strategy trading in limited live mode.
struct LimitedLiveCap {
    std::string label;                  // used in the sentences
    std::vector<std::int64_t> tickets;  // the strategy's open positions
    double risk_pct = 0.0;              // cap of one order's risk, percent of equity
    std::uint32_t max_open = 0;         // 0: no limit on open positions
    friend bool operator==(const LimitedLiveCap&, const LimitedLiveCap&) = default;
};

// Nothing when the order may go on, else the first refusal. Only new
// orders are examined; every other request passes.
std::optional<Refusal> run_pretrade_checks(engine::Engine& engine, const bridge::EaRequest& request,
                                           const RiskLimits& limits, std::optional<double> day_start_equity,
                                           const bridge::TerminalSnapshot& snapshot, std::string_view source,
                                           const std::optional<LimitedLiveCap>& cap, std::int64_t now_ms);

// Nothing when the snapshot's account is the engine's bound account.
std::optional<Refusal> require_account(engine::Engine& engine, const bridge::TerminalSnapshot& snapshot);

}  // namespace vostrel::risk
