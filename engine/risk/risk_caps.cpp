#include "engine/risk/risk_caps.hpp"

namespace vostrel::risk {

std::optional<Refusal> check_open_risk_caps(const BookRisk&, const BookRisk&, const RiskLimits&, std::string_view) {
    return std::nullopt;
}

std::optional<Refusal> check_stop_change(const bridge::EaRequest&, const bridge::TerminalSnapshot&,
                                         const RiskLimits&, std::int64_t) {
    return std::nullopt;
}

}  // namespace vostrel::risk
