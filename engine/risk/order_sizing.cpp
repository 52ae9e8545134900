#include "engine/risk/order_sizing.hpp"

namespace vostrel::risk {

std::optional<Refusal> check_order_risk(const bridge::EaRequest&, const RiskLimits&, std::optional<double>,
                                        const bridge::TerminalSnapshot&, bool) {
    return std::nullopt;
}

Result<double> size_lots_by_risk(const bridge::SnapshotQuote&, double, double, std::uint32_t) {
    return fail("sizing is not available");
}

std::vector<UncheckedCap> check_margin_notional(const bridge::EaRequest&, double, double, double,
                                                const bridge::TerminalSnapshot&) {
    return {};
}

}  // namespace vostrel::risk
