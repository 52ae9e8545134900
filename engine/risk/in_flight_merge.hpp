#pragma once
// Orders sent moments ago that the terminal does not list yet, counted into
// a copy of the snapshot as open positions, so that an unattended order is
// judged against the book as it will be.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/bridge/wire_snapshot.hpp"
#include "engine/core/in_flight_orders.hpp"
#include "engine/risk/limited_live_cap.hpp"

namespace vostrel::risk {

struct MergedSnapshot {
    bridge::TerminalSnapshot snapshot;
    std::optional<LimitedLiveCap> cap;  // with the tickets of added orders that count against it
    std::vector<engine::InFlightOrder> added;
};

// Orders of another account, and those the snapshot already lists as open
// positions, are left out. An order without a ticket gets -1, -2, ...
MergedSnapshot merge_in_flight_orders(const bridge::TerminalSnapshot& snapshot,
                                      const std::vector<engine::InFlightOrder>& recent,
                                      const std::optional<LimitedLiveCap>& cap);

// " (counting 2 order(s) sent moments ago that MetaTrader hasn't listed
// yet: BUY 0.1 EURUSD, SELL 0.2 GBPUSD)"; empty for no orders.
std::string in_flight_note(const std::vector<engine::InFlightOrder>& added);

// Open market positions whose ticket is one of the cap's.
std::uint32_t count_cap_positions(const std::vector<bridge::SnapshotRow>& positions, const LimitedLiveCap& cap);

}  // namespace vostrel::risk
