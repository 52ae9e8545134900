#include "engine/core/ea_link.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bridge/refusal.hpp"
#include "engine/core/command_queue.hpp"
#include "engine/core/tests/engine_test_support.hpp"

namespace vostrel::engine {
namespace {

using namespace std::chrono_literals;
using testing::EngineTest;

const bridge::EaRequest kAccount = bridge::request::Account{};
const bridge::EaRequest kClose = bridge::request::ClosePartial{5, 0.5};

class EngineCoreHandOut : public EngineTest {
protected:
    void SetUp() override { start(); }

    std::string queue(const bridge::EaRequest& request = kAccount) {
        auto pending = enqueue_command(engine(), std::nullopt, request, "desk");
        EXPECT_TRUE(pending.has_value());
        std::string id = pending->id;
        pending_.push_back(std::move(*pending));
        return id;
    }

    std::optional<std::string> heartbeat_account() { return lock_heartbeat(engine()); }

    std::vector<PendingCommand> pending_;
};

TEST_F(EngineCoreHandOut, AnEmptyQueueStillRefreshesTheContact) {
    record_ea_refused(engine(), "1001", std::nullopt, "mt5", true, false);
    EXPECT_EQ(poll("1001"), std::nullopt);
    EXPECT_EQ(heartbeat_account(), "1001");
    EXPECT_EQ(list_ea_instances(engine()).size(), 1U);
    EXPECT_FALSE(engine().last_refusal.lock()->has_value());
}

TEST_F(EngineCoreHandOut, TheFirstPollBindsAnUnboundEngineAndTakesTheFirstCommand) {
    const std::string id = queue();
    EXPECT_EQ(poll("12345678"), "@" + id + "|ACCOUNT");
    EXPECT_EQ(status_slot_get(engine()), "12345678");
    EXPECT_EQ(heartbeat_account(), "12345678");
}

TEST_F(EngineCoreHandOut, AnEmptyLoginTakesOnlyCommandsQueuedWithoutAnAccount) {
    const std::string anyone = queue();
    EXPECT_EQ(poll("", "EURUSD-H1"), "@" + anyone + "|ACCOUNT");
    EXPECT_EQ(status_slot_get(engine()), std::nullopt);
    EXPECT_EQ(heartbeat_account(), "");
    set_heartbeat_account(engine(), "1001");
    const std::string for_1001 = queue();
    set_heartbeat_account(engine(), std::nullopt);
    const std::string later = queue();

    EXPECT_EQ(poll("", "EURUSD-H1"), "@" + later + "|ACCOUNT");
    EXPECT_TRUE(engine().command_queue.inner.lock()->entries.at(for_1001).account_changed);
}

TEST_F(EngineCoreHandOut, AnotherAccountGetsNothingAndLeavesTheHeartbeatAlone) {
    set_heartbeat_account(engine(), "111");
    poll("111", "EURUSD-H1");
    const std::string id = queue();
    advance(3s);
    EXPECT_EQ(poll("222", "GBPUSD-M5"), std::nullopt);
    EXPECT_EQ(heartbeat_account(), "111");
    EXPECT_EQ(engine().command_queue.inner.lock()->pending_ids.front(), id);
    const auto instances = list_ea_instances(engine());
    ASSERT_EQ(instances.size(), 2U);
    EXPECT_EQ(instances[0].account, "111");
    EXPECT_TRUE(instances[0].active);
    EXPECT_EQ(instances[1], (EaInstance{"GBPUSD-M5", "3.10", 0, "222", "MT5", false}));
    EXPECT_EQ(instances[0].seen_ms_ago, 3000U);
}

TEST_F(EngineCoreHandOut, ACommandPastItsPickupTimeIsDroppedAndTheNextOneGoes) {
    const std::string old = queue();
    advance(10s);
    const std::string fresh = queue();
    advance(1s);
    EXPECT_EQ(poll(), "@" + fresh + "|ACCOUNT");
    auto inner = engine().command_queue.inner.lock();
    EXPECT_TRUE(inner->pending_ids.empty());
    EXPECT_FALSE(inner->entries.at(old).dispatched);  // its waiter reports the expiry
}

TEST_F(EngineCoreHandOut, AnIdWithoutAnEntryIsSkipped) {
    const std::string gone = queue();
    const std::string next = queue();
    engine().command_queue.inner.lock()->entries.erase(gone);
    EXPECT_EQ(poll(), "@" + next + "|ACCOUNT");
}

TEST_F(EngineCoreHandOut, CommandsLeaveInQueueingOrderOnePerPoll) {
    const std::string first = queue(kClose);
    const std::string second = queue();
    EXPECT_EQ(poll(), "@" + first + "|CLOSEPARTIAL|5|0.5");
    EXPECT_EQ(poll("1001", "GBPUSD-H4"), "@" + second + "|ACCOUNT");
    EXPECT_EQ(poll(), std::nullopt);
    auto r = row(first);
    EXPECT_EQ(r->state, "dispatched");
    EXPECT_EQ(r->dispatched_at, testing::kStartMs);
}

TEST_F(EngineCoreHandOut, AHandOutThatCannotBeRecordedIsNotSentAndStaysFirst) {
    const std::string first = queue(kClose);
    const std::string second = queue(kClose);
    exec("CREATE TRIGGER refuse_dispatch BEFORE UPDATE ON commands WHEN NEW.state = 'dispatched' "
         "BEGIN SELECT RAISE(ABORT, 'the disk said no'); END;");
    EXPECT_EQ(poll(), std::nullopt);
    EXPECT_EQ(row(first)->state, "queued");
    EXPECT_EQ(log_->find(log::Level::error, "vostrel_engine::engine",
                         "failed to record dispatch of " + first + ": the disk said no")
                  .size(),
              1U);
    exec("DROP TRIGGER refuse_dispatch");
    EXPECT_EQ(poll(), "@" + first + "|CLOSEPARTIAL|5|0.5");
    EXPECT_EQ(poll(), "@" + second + "|CLOSEPARTIAL|5|0.5");
}

TEST_F(EngineCoreHandOut, APollClearsOnlyARefusalOfThatSameExpertAdvisor) {
    struct Case {
        std::string refused_chart;
        std::string poll_chart;
        bool cleared;
    };
    const std::vector<Case> cases = {
        {"", "GBPUSD-H1", true},
        {"EURUSD-H1", "EURUSD-H1", true},
        {"EURUSD-H1", "GBPUSD-H1", false},
    };
    for (const auto& c : cases) {
        record_ea_refused(engine(), "123", c.refused_chart, "MT4", false, false);
        poll("123", c.poll_chart);
        EXPECT_EQ(!engine().last_refusal.lock()->has_value(), c.cleared) << c.refused_chart << " " << c.poll_chart;
    }
    record_ea_refused(engine(), "123", std::nullopt, "MT4", false, false);
    poll("124", "EURUSD-H1");
    EXPECT_TRUE(engine().last_refusal.lock()->has_value());
}

TEST(EngineCoreRefusalRecord, ReducesWhatTheExpertAdvisorClaimed) {
    const std::vector<std::pair<std::string, std::string>> platforms = {
        {"mt5", "MT5"}, {"Mt5", "MT5"}, {"MT5", "MT5"}, {"MT5 ", "MT4"}, {"MT6", "MT4"}, {"", "MT4"}, {"MT4", "MT4"},
    };
    for (const auto& [given, stored] : platforms) EXPECT_EQ(bridge::platform_text(given), stored) << given;
    EXPECT_EQ(refused_account_text("12-34 56"), "123456");
    EXPECT_EQ(refused_account_text(std::string(30, '7')), std::string(24, '7'));
    EXPECT_EQ(refused_chart_text("EUR/USD#-H1 .x_\xc3\xa9|"), "EURUSD#-H1.x_");
    EXPECT_EQ(refused_chart_text(std::string(30, 'A')).size(), 24U);
}

TEST_F(EngineCoreHandOut, BindingTheTraderChoosesKeepsOrClearsTheHeartbeat) {
    poll("1001");
    set_heartbeat_account(engine(), "   ");
    EXPECT_EQ(status_slot_get(engine()), std::nullopt);
    EXPECT_EQ(heartbeat_account(), "1001");
    set_heartbeat_account(engine(), "1001");
    EXPECT_EQ(heartbeat_account(), "1001");
    set_heartbeat_account(engine(), "2002");
    EXPECT_EQ(heartbeat_account(), std::nullopt);
    EXPECT_FALSE(ea_online(engine()));
}

TEST_F(EngineCoreHandOut, InstancesAreForgottenAfterAMinute) {
    poll("1001", "OLD-H1");
    advance(100ms);
    poll("1001", "NEW-H1");
    advance(59'900ms);
    auto listed = list_ea_instances(engine());
    ASSERT_EQ(listed.size(), 1U);
    EXPECT_EQ(listed[0].chart, "NEW-H1");
    EXPECT_EQ(listed[0].seen_ms_ago, 59'900U);
}

TEST_F(EngineCoreHandOut, TheChartSymbolIsTheTextBeforeItsLastDash) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"EURUSD-H1", "EURUSD"}, {"NAS100-CASH-M5", "NAS100-CASH"}, {"EURUSD", std::nullopt}, {"-H1", std::nullopt},
    };
    for (const auto& [chart, symbol] : cases) {
        engine().ea_instance_map.lock()->clear();
        poll("1001", chart);
        EXPECT_EQ(ea_chart_symbol(engine()), symbol) << chart;
    }
}

}  // namespace
}  // namespace vostrel::engine
