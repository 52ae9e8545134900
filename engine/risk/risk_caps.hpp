#pragma once
// The caps on risk across open trades and per currency direction, for a new
// order and for a stop change. A change is judged only when it adds risk
// (known, unmeasured, or on some currency), and risk the terminal did not
// measure is never taken as zero.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "engine/bridge/wire_request.hpp"
#include "engine/bridge/wire_snapshot.hpp"
#include "engine/risk/book_risk.hpp"
#include "engine/risk/refusal.hpp"
#include "engine/risk/risk_limits.hpp"

namespace vostrel::risk {

// Whether either limit on risk across open trades is on.
bool stop_risk_limits_on(const RiskLimits& limits);

// `before` is the open book, `after` the book with the order (or change)
// measured in; `label` names the order in the sentences.
std::optional<Refusal> check_open_risk_caps(const BookRisk& before, const BookRisk& after, const RiskLimits& limits,
                                            std::string_view label);

// Only a stop change that carries a stop is examined.
std::optional<Refusal> check_stop_change(const bridge::EaRequest& request, const bridge::TerminalSnapshot& snapshot,
                                         const RiskLimits& limits, std::int64_t measured_at_ms);

// Rows that leave a gap: in `Rows` mode those without a measured risk; in
// `Currency` mode those whose risk cannot be put on currencies.
enum class GapMode { Rows, Currency };
using GapSet = std::set<std::pair<std::optional<std::int64_t>, std::string>>;  // (ticket, symbol)
GapSet risk_gap_set(const BookRisk& book, GapMode mode);

// A copy of the book in which the ticket's rows carry the terminal's
// measurement at a new stop: `risk` for a measured class, else no risk and
// the class's reason "... at the new stop".
BookRisk mark_risk_at_new_stop(const BookRisk& book, std::int64_t ticket, RiskClass risk_class,
                               std::optional<double> risk);

// RISK_DATA_UNKNOWN "{label}: {reason}".
Refusal stop_check_refusal(std::string_view label, std::string_view reason);

}  // namespace vostrel::risk
