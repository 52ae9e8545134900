#pragma once
// The checks every request passes before it is sent to the terminal, using
// no terminal data: halts, the pause, lots and stop rules, the day's order
// count, the trading sessions and news blackouts for new orders; price
// levels for stop and target changes. Every other request passes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/bridge/wire_request.hpp"
#include "engine/risk/blackout.hpp"
#include "engine/risk/refusal.hpp"
#include "engine/risk/risk_limits.hpp"

namespace vostrel::risk {

// What the day tracker says about the current trading day.
struct DayView {
    bool loss_halted = false;
    std::uint32_t trades_today = 0;  // buy and sell orders sent since the day began
};

// What the account's loss state says.
struct AccountView {
    bool max_loss_halted = false;
    bool weekly_halted = false;
    std::optional<std::int64_t> paused_until_ms;
    std::string pause_reason;  // may be empty
};

// Nothing when the request may go on, else the first rule it breaks.
// `blackouts` are the active ones, ordered by start and then id.
std::optional<Refusal> check_order_limits(const bridge::EaRequest& request, const RiskLimits& limits,
                                          const DayView& day, const AccountView& account,
                                          const std::vector<Blackout>& blackouts,
                                          std::int64_t now_ms);

}  // namespace vostrel::risk
