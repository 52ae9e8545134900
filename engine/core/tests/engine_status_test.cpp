#include "engine/core/engine_status.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/command_queue.hpp"
#include "engine/core/tests/engine_test_support.hpp"

namespace vostrel::engine {
namespace {

using namespace std::chrono_literals;
using testing::EngineTest;

class EngineCoreStatus : public EngineTest {
protected:
    void SetUp() override { start(); }
};

TEST_F(EngineCoreStatus, NoExpertAdvisorEverConnected) {
    const EngineStatus status = engine_status(engine());
    EXPECT_FALSE(status.ea_online);
    EXPECT_EQ(status.last_seen_ms_ago, std::nullopt);
    EXPECT_EQ(status.account, std::nullopt);
    EXPECT_EQ(status.account_locked, std::nullopt);
    EXPECT_TRUE(status.ea_instances.empty());
    EXPECT_TRUE(status.other_accounts.empty());
    EXPECT_EQ(status.ea_refused, std::nullopt);
    EXPECT_EQ(status.limits, risk::RiskLimits{});

    const auto json = engine_status_json(status);
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"ea_online", "last_seen_ms_ago", "account", "queued", "limits",
                                              "ea_instances", "account_locked", "other_accounts", "ea_refused"}));
    EXPECT_TRUE(json["last_seen_ms_ago"].is_null());
    EXPECT_EQ(json["limits"]["max_lots"], 1.0);
}

TEST_F(EngineCoreStatus, OnlineUpToFiveSecondsAfterTheLastContact) {
    poll("1001");
    advance(5000ms);
    auto status = engine_status(engine());
    EXPECT_TRUE(status.ea_online);
    EXPECT_EQ(status.last_seen_ms_ago, 5000U);
    EXPECT_EQ(status.account, "1001");
    advance(1ms);
    EXPECT_FALSE(engine_status(engine()).ea_online);
}

TEST_F(EngineCoreStatus, InstancesActiveFirstAndOtherAccountsOnce) {
    set_heartbeat_account(engine(), "1001");
    for (const auto& [account, chart] : std::vector<std::pair<std::string, std::string>>{
             {"1001", "B-H1"}, {"1001", "A-H1"}, {"3003", "C-H1"}, {"3003", "A-H1"}, {"2002", "Z-H1"}, {"", "E-H1"}}) {
        poll(account, chart);
    }
    auto status = engine_status(engine());
    std::vector<std::string> order;
    for (const auto& instance : status.ea_instances) order.push_back(instance.account + "/" + instance.chart);
    EXPECT_EQ(order, (std::vector<std::string>{"1001/A-H1", "1001/B-H1", "/E-H1", "2002/Z-H1", "3003/A-H1",
                                               "3003/C-H1"}));
    EXPECT_EQ(status.other_accounts, (std::vector<std::string>{"2002", "3003"}));
    EXPECT_EQ(status.account_locked, "1001");

    set_heartbeat_account(engine(), std::nullopt);
    status = engine_status(engine());
    EXPECT_TRUE(status.other_accounts.empty());
    for (const auto& instance : status.ea_instances) EXPECT_TRUE(instance.active);
}

TEST_F(EngineCoreStatus, ARefusalIsShownForLessThanNinetySeconds) {
    record_ea_refused(engine(), "12-3", "EURUSD-H1", "mt5", true, false);
    advance(89'999ms);
    auto status = engine_status(engine());
    ASSERT_TRUE(status.ea_refused.has_value());
    EXPECT_EQ(*status.ea_refused, (RefusedView{"123", "MT5", "EURUSD-H1", true, false, 89'999}));
    EXPECT_EQ(engine_status_json(status)["ea_refused"].dump(),
              R"({"account":"123","platform":"MT5","chart":"EURUSD-H1","empty_key":true,"outdated":false,)"
              R"("seen_ms_ago":89999})");
    advance(1ms);
    EXPECT_EQ(engine_status(engine()).ea_refused, std::nullopt);
}

TEST_F(EngineCoreStatus, QueuedCountsCommandsNotYetHandedOut) {
    auto first = enqueue_command(engine(), std::nullopt, bridge::request::Account{}, "risk");
    auto second = enqueue_command(engine(), std::nullopt, bridge::request::Account{}, "risk");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(engine_status(engine()).queued, 2U);
    poll();
    EXPECT_EQ(engine_status(engine()).queued, 1U);
}

}  // namespace
}  // namespace vostrel::engine
