#include "engine/risk/engine_limits.hpp"

#include <gtest/gtest.h>

#include "engine/core/tests/engine_test_support.hpp"

namespace vostrel::risk {
namespace {

class EngineLimits : public engine::testing::EngineTest {};

TEST_F(EngineLimits, ValidLimitsReplaceTheRecordAndInvalidOnesChangeNothing) {
    engine::Engine& eng = start();
    EXPECT_EQ(risk_limits_get(eng), RiskLimits{});

    RiskLimits halted;
    halted.trading_halted = true;
    halted.sessions = {{{1, 2}, "09:00", "17:00"}};
    ASSERT_TRUE(set_risk_limits(eng, halted).has_value());
    EXPECT_EQ(risk_limits_get(eng), halted);

    RiskLimits broken = halted;
    broken.trading_halted = false;
    broken.sessions.push_back({{1}, "8am", "17:00"});
    const auto refused = set_risk_limits(eng, broken);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "session 2: bad time `8am` (use HH:MM)");
    EXPECT_EQ(risk_limits_get(eng), halted);
}

}  // namespace
}  // namespace vostrel::risk
