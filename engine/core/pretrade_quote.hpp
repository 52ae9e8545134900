#pragma once
// The last quote taken for a symbol just before an order was sent: its
// point size where the terminal reported one, for the follow-up of fills,
// and the prices the order met.

#include <cstdint>
#include <optional>

namespace vostrel::engine {

struct PreTradeQuote {
    std::optional<double> point;   // only when above 0
    std::optional<double> spread;  // in points
    double bid = 0.0;
    double ask = 0.0;
    std::int64_t at_ms = 0;  // start of the submission that took it
    friend bool operator==(const PreTradeQuote&, const PreTradeQuote&) = default;
};

}  // namespace vostrel::engine
