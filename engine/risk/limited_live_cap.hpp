#pragma once
// The caps a strategy trades under while it is in limited live mode.

#include <cstdint>
#include <string>
#include <vector>

namespace vostrel::risk {

struct LimitedLiveCap {
    std::string label;                  // used in the sentences
    std::vector<std::int64_t> tickets;  // the strategy's open positions
    double risk_pct = 0.0;              // cap of one order's risk, percent of equity
    std::uint32_t max_open = 0;         // 0: no limit on open positions
    friend bool operator==(const LimitedLiveCap&, const LimitedLiveCap&) = default;
};

}  // namespace vostrel::risk
