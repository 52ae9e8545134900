#pragma once
// Per-order risk and sizing on a terminal snapshot: the order's risk
// against the per-trade cap, lots from a risk percentage, and the margin
// and notional caps that cannot be measured for an order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "engine/bridge/wire_request.hpp"
#include "engine/bridge/wire_snapshot.hpp"
#include "engine/risk/refusal.hpp"
#include "engine/risk/risk_limits.hpp"

namespace vostrel::risk {

// A cap that is on but cannot be measured for this order.
struct UncheckedCap {
    std::string code;      // "MARGIN_UNKNOWN", "NOTIONAL_UNKNOWN"
    std::string label;     // "Margin cap", "Notional cap"
    std::string sentence;  // why it cannot be measured
    friend bool operator==(const UncheckedCap&, const UncheckedCap&) = default;
};

// What `lots` lose at a stop `stop_points` away, in account currency;
// nothing when the quote lacks a point, tick size or tick value above 0.
std::optional<double> stop_loss_money(const bridge::SnapshotQuote& quote, double lots, std::uint32_t stop_points);

// `unattended` is true for orders nobody is watching (auto mode).
std::optional<Refusal> check_order_risk(const bridge::EaRequest& request, const RiskLimits& limits,
                                        std::optional<double> day_start_equity,
                                        const bridge::TerminalSnapshot& snapshot, bool unattended);

// Lots for risking `risk_pct` of equity over `stop_points`, or the sentence why not.
Result<double> size_lots_by_risk(const bridge::SnapshotQuote& quote, double equity, double risk_pct,
                                 std::uint32_t stop_points);

// Always empty for a request that is not an order.
std::vector<UncheckedCap> check_margin_notional(const bridge::EaRequest& request, double lots,
                                                double max_margin_pct, double max_notional_x,
                                                const bridge::TerminalSnapshot& snapshot);

}  // namespace vostrel::risk
