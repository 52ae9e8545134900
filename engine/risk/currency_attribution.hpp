#pragma once
// How the risk of an instrument falls on currencies: a pair the currency
// model knows, an instrument outside the model, or currencies that cannot be
// established.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "engine/bridge/wire_request.hpp"

namespace vostrel::risk {

namespace attribution {
struct Mapped {
    std::string base;
    std::string quote;
    friend bool operator==(const Mapped&, const Mapped&) = default;
};
struct Outside {
    std::string reason;
    friend bool operator==(const Outside&, const Outside&) = default;
};
struct Unknown {
    std::string reason;
    friend bool operator==(const Unknown&, const Unknown&) = default;
};
}  // namespace attribution

using CurrencyAttribution = std::variant<attribution::Mapped, attribution::Outside, attribution::Unknown>;

// One of the 54 currency codes of the model (metals are not among them).
bool is_model_currency(std::string_view code);

// From the symbol's base and profit currency and the terminal's valuation
// mode (`calc`); every comparison exact and case-sensitive.
CurrencyAttribution instrument_currencies(std::string_view base, std::string_view pccy,
                                          std::string_view calc);

struct Exposure {
    std::string long_ccy;
    std::string short_ccy;
    friend bool operator==(const Exposure&, const Exposure&) = default;
};

// A buy holds the base long and the quote short, a sell the reverse; only a
// mapped attribution gives a pair.
std::optional<Exposure> exposure_currencies(const CurrencyAttribution& attribution,
                                            std::optional<bridge::Side> side);

}  // namespace vostrel::risk
