#pragma once
// The caps on risk across open trades and per currency direction, for a new
// order and for a stop change.

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/bridge/wire_request.hpp"
#include "engine/bridge/wire_snapshot.hpp"
#include "engine/risk/book_risk.hpp"
#include "engine/risk/refusal.hpp"
#include "engine/risk/risk_limits.hpp"

namespace vostrel::risk {

// `before` is the open book, `after` the book with the order (or change)
// measured in; `label` names the order in the sentences.
std::optional<Refusal> check_open_risk_caps(const BookRisk& before, const BookRisk& after, const RiskLimits& limits,
                                            std::string_view label);

// Only a stop change that carries a stop is examined.
std::optional<Refusal> check_stop_change(const bridge::EaRequest& request, const bridge::TerminalSnapshot& snapshot,
                                         const RiskLimits& limits, std::int64_t measured_at_ms);

}  // namespace vostrel::risk
