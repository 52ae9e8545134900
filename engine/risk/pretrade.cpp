#include "engine/risk/pretrade.hpp"

namespace vostrel::risk {

std::optional<Refusal> run_pretrade_checks(engine::Engine&, const bridge::EaRequest&, const RiskLimits&,
                                           std::optional<double>, const bridge::TerminalSnapshot&,
                                           std::string_view, const std::optional<LimitedLiveCap>&,
                                           std::int64_t) {
    return std::nullopt;
}

std::optional<Refusal> require_account(engine::Engine&, const bridge::TerminalSnapshot&) { return std::nullopt; }

}  // namespace vostrel::risk
