#pragma once
// The risk of an order that was sent but does not show in the terminal yet,
// kept in memory under its command id and stored with its row.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vostrel::engine::in_flight {

struct Estimate {
    std::string account;              // account of the snapshot it was made from
    std::optional<double> risk;       // money lost at the stop, account currency
    std::optional<double> margin;     // margin the order needs
    std::optional<double> notional;   // the order's value in account currency
    std::optional<double> point;      // the symbol's point size
    std::string base;
    std::string profit;
    std::string margin_ccy;
    std::string calc;
    std::optional<std::string> cap;   // name of the strategy cap it counts against
    std::int64_t at_ms = 0;           // when it was made
    friend bool operator==(const Estimate&, const Estimate&) = default;
};

// One compact object, keys in this order: "v" (1), "account", "risk",
// "margin", "notional", "base", "profit", "margin_ccy", "calc", "cap",
// "at_ms", and "point" last, only when known. Missing or not-finite numbers
// and a missing cap are null.
std::string estimate_json(const Estimate& estimate);

// The stored text read back; nothing when it is not such an object. Missing
// or null members read as absent or empty.
std::optional<Estimate> read_estimate(std::string_view text);

}  // namespace vostrel::engine::in_flight
