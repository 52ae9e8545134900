#pragma once
// A stored bar as the audits read it: the open time as broker seconds (not
// text, so calendar arithmetic needs no parsing) and its four prices.

#include <cstdint>

namespace vostrel::bars {

struct TimedBar {
    std::int64_t t = 0;
    double open = 0.0;
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    friend bool operator==(const TimedBar&, const TimedBar&) = default;
};

}  // namespace vostrel::bars
