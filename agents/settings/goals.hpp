#pragma once
// The trader's goals: a profit and an R goal for the month and a weekly
// trade cap. 0 means no such goal.

#include <cstdint>
#include <string_view>
#include <tuple>

#include "core/json_schema.hpp"
#include "core/result.hpp"

namespace vostrel::settings {

struct Goals {
    double monthly_profit = 0.0;
    double monthly_r = 0.0;
    std::uint32_t max_trades_week = 0;
    friend bool operator==(const Goals&, const Goals&) = default;
};

// "a goal is out of range" unless 0 <= profit < 1e9, 0 <= R < 1000 and the cap <= 1000.
Result<void> validate_goals(const Goals& goals);

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::Goals> {
    using G = settings::Goals;
    static constexpr std::string_view name = "Goals";
    static constexpr auto fields = std::tuple{
        field("monthly_profit", &G::monthly_profit),
        field("monthly_r", &G::monthly_r),
        field("max_trades_week", &G::max_trades_week),
    };
};

}  // namespace vostrel::json
