#pragma once
// The margin in use and the notional value of the book as they would stand
// after a new order, measured from one terminal snapshot for the per-order
// margin and notional caps.

#include <string>
#include <variant>

#include "engine/bridge/wire_snapshot.hpp"

namespace vostrel::risk {

namespace cap_measure {
struct Known {
    double value = 0.0;
    friend bool operator==(const Known&, const Known&) = default;
};
// A value that leaves something out, and what.
struct Partial {
    double value = 0.0;
    std::string reason;
    friend bool operator==(const Partial&, const Partial&) = default;
};
struct Unknown {
    std::string reason;
    friend bool operator==(const Unknown&, const Unknown&) = default;
};
}  // namespace cap_measure

using CapMeasure = std::variant<cap_measure::Known, cap_measure::Partial, cap_measure::Unknown>;

// Margin in use with the order added, as a percentage of equity.
CapMeasure margin_pct_after(const bridge::TerminalSnapshot& snapshot, double lots);

// Notional value of the open positions with the order added, as a multiple
// of equity. The order is priced at the ask when there is one, else the bid.
CapMeasure notional_multiple_after(const bridge::TerminalSnapshot& snapshot, double lots);

}  // namespace vostrel::risk
