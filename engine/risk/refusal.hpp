#pragma once
// How a pre-trade check says no: a fixed reason code callers branch on and
// one sentence for the trader.

#include <string>
#include <string_view>

namespace vostrel::risk {

struct Refusal {
    std::string code;     // upper snake case, e.g. "TRADING_HALTED"
    std::string message;  // with the values that explain it filled in
    friend bool operator==(const Refusal&, const Refusal&) = default;
};

Refusal make_refusal(std::string_view code, std::string_view sentence);

// "{code}: {message}", the answer stored for a blocked command.
std::string refusal_text(const Refusal& refusal);

}  // namespace vostrel::risk
