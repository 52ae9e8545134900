#include "engine/monitor/risk_monitor.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "engine/monitor/challenge_flatten.hpp"
#include "engine/monitor/emergency.hpp"
#include "engine/monitor/tests/monitor_test_support.hpp"
#include "engine/monitor/tests/scripted_terminal.hpp"

namespace vostrel::engine {
namespace {

using namespace std::chrono_literals;
using testing::by_prefix;
using testing::positions_line;
using testing::utc_ms;

const std::int64_t kNow = utc_ms(2026, 12, 15, 10);

// Start-of-day equity 10,000, a 5% daily limit of it (500), flatten at 80% (400).
challenge::Challenge losing_challenge(double equity) {
    challenge::Challenge c;
    c.account = "1001";
    c.start_balance = 10'000;
    c.rules.zone = challenge::ChallengeZone::Utc;
    c.rules.reset_hour = 0;
    c.rules.daily_basis = challenge::DailyBasis::Equity;
    c.rules.daily_of_day_start = true;
    c.rules.daily_loss_pct = 5;
    c.rules.auto_flatten_pct = 80;
    c.state.days.push_back({"2026-12-15", 10'200, 10'000, 10'000, false, false, false});
    c.state.equity = equity;
    return c;
}

TEST(ChallengeFlattenDueTest, ActsOnceTheDaysLossReachesItsShareOfTheDailyLimit) {
    struct Case {
        std::string name;
        std::function<void(challenge::Challenge&)> change;
        bool acts;
    };
    const std::vector<Case> cases{
        {"at the threshold", [](auto&) {}, true},
        {"short of it by less than the tolerance", [](auto& c) { c.state.equity = 9'600.0000000005; }, true},
        {"a cent short", [](auto& c) { c.state.equity = 9'600.01; }, false},
        {"status in capitals", [](auto& c) { c.state.status = "Active"; }, false},
        {"auto-flatten off", [](auto& c) { c.rules.auto_flatten_pct = 0; }, false},
        {"daily limit off", [](auto& c) { c.rules.daily_loss_pct = 0; }, false},
        {"equity unknown", [](auto& c) { c.state.equity.reset(); }, false},
        {"today already flattened", [](auto& c) { c.state.flattened_day = "2026-12-15"; }, false},
        {"no record for today", [](auto& c) { c.state.days.back().day = "2026-12-14"; }, false},
        {"balance basis: 10,200 - 9,600 is past 408",
         [](auto& c) { c.rules.daily_basis = challenge::DailyBasis::Balance; }, true},
        {"limit of a start balance of 20,000: 400 is short of 800",
         [](auto& c) {
             c.rules.daily_of_day_start = false;
             c.start_balance = 20'000;
         },
         false},
        {"higher basis, 9,800 is 400 below 10,200",
         [](auto& c) {
             c.rules.daily_basis = challenge::DailyBasis::Higher;
             c.state.equity = 9'800;
         },
         false},
    };
    for (const auto& c : cases) {
        auto challenge = losing_challenge(9'600);
        c.change(challenge);
        const auto due = challenge_flatten_due(challenge, kNow);
        EXPECT_EQ(due.has_value(), c.acts) << c.name;
    }
    const auto due = challenge_flatten_due(losing_challenge(9'600), kNow);
    ASSERT_TRUE(due);
    EXPECT_EQ(due->day, "2026-12-15");
    EXPECT_EQ(due->reason, "today's loss 400.00 reached 80% of the challenge's 500.00 daily limit");
}

class RiskMonitorTest : public testing::MonitorTest {
protected:
    void SetUp() override {
        risk::RiskLimits limits;
        limits.daily_loss_limit_pct = 3;
        limits.flatten_on_daily_loss = true;
        start_at(kNow, limits);
        *engine().account_slot.lock() = "1001";
    }

    // A terminal that refuses the account request (so the loss state stays
    // as the test set it) and shows the account flat.
    void connect() {
        terminal_.emplace(engine(), "1001", [this] { advance(31s); });
        terminal_->script(by_prefix({{"ACCOUNT", "ERR|BUSY|try later"},
                                     {"CLOSEALL", "OK|CLOSEALL|CLOSED|0|ERRORS|0"},
                                     {"POSITIONSOPEN", positions_line({})}}));
    }

    void daily_loss_halt(std::string account = "1001") {
        auto tracker = engine().loss.day_tracker.lock();
        tracker->day = "2026-12-15";
        tracker->account = std::move(account);
        tracker->loss_halted = true;
    }

    std::vector<std::string> pass() {
        while (terminal_ && !ea_online(engine())) std::this_thread::yield();
        risk_tick(engine());
        std::vector<std::string> codes;
        for (const auto& event : risk_events()) codes.push_back(event.code + ": " + event.message);
        return codes;
    }

    std::optional<Emergency> stored() {
        auto db = engine().trading_db.lock();
        auto found = load_emergency(*db, "1001");
        return found ? *found : std::nullopt;
    }

    std::optional<testing::ScriptedTerminal> terminal_;
};

TEST_F(RiskMonitorTest, OfflineDoesNothingEvenWithACloseWaiting) {
    daily_loss_halt();
    ASSERT_TRUE(start_flatten(engine(), "1001", EmergencyTrigger::DailyLoss, "daily:2026-12-15", "r"));
    risk_tick(engine());
    EXPECT_TRUE(engine().command_queue.inner.lock()->entries.empty());
    EXPECT_EQ(stored()->phase, EmergencyPhase::Requested);
    EXPECT_FALSE(engine().loss.day_tracker.lock()->flatten_requested);
}

TEST_F(RiskMonitorTest, DailyLossFlattenStartsOncePerDayAndIsDrivenAtOnce) {
    connect();
    daily_loss_halt();
    EXPECT_EQ(pass(), (std::vector<std::string>{
                          "FLATTEN: Daily loss limit: today's loss reached the 3% daily limit; closing every open "
                          "position now.",
                          "EMERGENCY_FLAT: Daily loss limit: MetaTrader's list shows no open position: nothing "
                          "needed closing."}));
    auto wires = terminal_->taken_wires();
    ASSERT_EQ(wires.size(), 3u);
    EXPECT_EQ(wires[0], "ACCOUNT");
    EXPECT_TRUE(wires[1].starts_with("CLOSEALL|"));
    EXPECT_EQ(wires[2], "POSITIONSOPEN|ALL");
    EXPECT_EQ(stored()->key, "daily:2026-12-15");
    EXPECT_TRUE(engine().loss.day_tracker.lock()->flatten_requested);

    // The halt stays set; the day's flatten has already started.
    EXPECT_TRUE(pass().empty());
    EXPECT_EQ(terminal_->taken_wires(), std::vector<std::string>{"ACCOUNT"});
}

TEST_F(RiskMonitorTest, NoDailyLossFlattenWithoutItsConditions) {
    connect();
    const std::vector<std::pair<std::string, std::function<void()>>> cases{
        {"auto-flatten off", [this] { engine().risk_limits.lock()->flatten_on_daily_loss = false; }},
        {"no account seen", [this] { daily_loss_halt(""); }},
        {"no halt", [this] { engine().loss.day_tracker.lock()->loss_halted = false; }},
    };
    for (const auto& [name, change] : cases) {
        daily_loss_halt();
        engine().risk_limits.lock()->flatten_on_daily_loss = true;
        change();
        EXPECT_TRUE(pass().empty()) << name;
        EXPECT_EQ(terminal_->taken_wires(), std::vector<std::string>{"ACCOUNT"}) << name;
    }
    EXPECT_FALSE(stored());
}

TEST_F(RiskMonitorTest, ChallengeFlattenMarksTheDayTellsTheHookAndStartsOnce) {
    connect();
    std::vector<challenge::Challenge> told;
    *engine().challenge_hook.lock() = [&](const challenge::Challenge& c) { told.push_back(c); };
    *engine().active_challenge.lock() = losing_challenge(9'600);

    const auto codes = pass();
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0],
              "CHALLENGE_FLATTEN: Challenge auto-flatten: today's loss 400.00 reached 80% of the challenge's 500.00 "
              "daily limit; closing every open position now.");
    EXPECT_EQ(stored()->key, "challenge:2026-12-15");
    EXPECT_EQ(stored()->trigger, EmergencyTrigger::Challenge);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].state.flattened_day, "2026-12-15");
    EXPECT_EQ(engine().active_challenge.lock()->value().state.flattened_day, "2026-12-15");
    terminal_->taken();

    EXPECT_TRUE(pass().empty());
    EXPECT_EQ(terminal_->taken_wires(), std::vector<std::string>{"ACCOUNT"});
}

TEST_F(RiskMonitorTest, ChallengeOfAnotherAccountOrAfterTheDailyFlattenWaits) {
    connect();
    auto other = losing_challenge(9'600);
    other.account = "2002";
    *engine().active_challenge.lock() = other;
    EXPECT_TRUE(pass().empty());

    // Both call for it: the daily loss limit's flatten alone starts this pass.
    *engine().active_challenge.lock() = losing_challenge(9'600);
    daily_loss_halt();
    const auto codes = pass();
    ASSERT_FALSE(codes.empty());
    EXPECT_TRUE(codes[0].starts_with("FLATTEN: ")) << codes[0];
    EXPECT_EQ(engine().active_challenge.lock()->value().state.flattened_day, "");
}

TEST_F(RiskMonitorTest, CloseStartedWhileAnAcknowledgementRunsIsDrivenNextPass) {
    connect();
    daily_loss_halt();
    {
        const auto acknowledging = engine().emergency_gate.acquire();
        EXPECT_EQ(pass().size(), 1u);  // the start only
    }
    EXPECT_EQ(terminal_->taken_wires(), std::vector<std::string>{"ACCOUNT"});
    EXPECT_EQ(stored()->phase, EmergencyPhase::Requested);
    pass();
    const auto wires = terminal_->taken_wires();
    ASSERT_EQ(wires.size(), 3u);
    EXPECT_TRUE(wires[1].starts_with("CLOSEALL|"));
    EXPECT_EQ(stored()->phase, EmergencyPhase::VerifiedFlat);
}

TEST_F(RiskMonitorTest, TaskRunsItsFirstPassAtOnceAndEndsOnStop) {
    connect();
    while (!ea_online(engine())) std::this_thread::yield();
    std::jthread task([this](std::stop_token stop) { run_risk_monitor(engine(), 1h, stop); });
    while (terminal_->taken().empty()) std::this_thread::yield();
    task.request_stop();
    task.join();
}

}  // namespace
}  // namespace vostrel::engine
