#pragma once
// The pre-trade checklist: its switch, the thresholds of its automatic items
// and the trader's own questions. A threshold of 0 means no such item.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json_schema.hpp"
#include "core/result.hpp"

namespace vostrel::settings {

struct Checklist {
    bool enabled = false;
    std::uint32_t news_minutes = 15;
    double max_risk_pct = 1.0;
    bool trend = true;
    std::uint32_t max_trades_day = 0;
    bool spread_normal = true;
    std::int32_t max_same_currency = 2;
    std::uint32_t after_losses = 2;
    bool stop_required = true;
    std::vector<std::string> questions{"Is this setup in my trading plan?",
                                       "Am I calm, not chasing a loss?"};
    friend bool operator==(const Checklist&, const Checklist&) = default;
};

// The bounds a page save must meet; the file reader takes any value of the right type.
Result<void> validate_checklist(const Checklist& checklist);

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::Checklist> {
    using C = settings::Checklist;
    static constexpr std::string_view name = "Checklist";
    static constexpr auto fields = std::tuple{
        field("enabled", &C::enabled),
        field("news_minutes", &C::news_minutes),
        field("max_risk_pct", &C::max_risk_pct),
        field("trend", &C::trend),
        field("max_trades_day", &C::max_trades_day),
        field("spread_normal", &C::spread_normal),
        field("max_same_currency", &C::max_same_currency),
        field("after_losses", &C::after_losses),
        field("stop_required", &C::stop_required),
        field("questions", &C::questions),
    };
};

}  // namespace vostrel::json
