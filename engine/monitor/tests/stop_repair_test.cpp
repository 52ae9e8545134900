#include "engine/monitor/stop_repair.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "engine/monitor/risk_event.hpp"
#include "engine/monitor/tests/monitor_test_support.hpp"
#include "engine/monitor/tests/scripted_terminal.hpp"

namespace vostrel::engine {
namespace {

using namespace std::chrono_literals;
using testing::by_prefix;
using testing::positions_line;
using testing::utc_ms;

const std::string kWithoutStop = "TICKET|7|TYPE|BUY|SYMBOL|EURUSD|SL|0";

class StopRepairTest : public testing::MonitorTest {
protected:
    void SetUp() override {
        start_at(utc_ms(2026, 12, 15, 10));
        *engine().account_slot.lock() = "1001";
        terminal_.emplace(engine(), "1001", [this] { advance(31s); });
    }

    std::int64_t now() { return engine().engine_clock().unix_ms; }

    ProtectionCheck unprotected(std::int64_t ticket, std::string source = "auto") {
        ProtectionCheck check;
        check.account = "1001";
        check.ticket = ticket;
        check.symbol = "EURUSD";
        check.side = "BUY";
        check.state = CheckState::Unprotected;
        check.created_ms = now() + ticket;
        check.source = std::move(source);
        check.sl_price = 1.08;
        return check;
    }

    void store(const ProtectionCheck& check) {
        auto db = engine().trading_db.lock();
        ASSERT_TRUE(save_protection_check(*db, check, now()).has_value());
    }

    ProtectionCheck stored(std::int64_t ticket = 7) {
        auto db = engine().trading_db.lock();
        auto checks = select_protection_checks(*db, "1001");
        EXPECT_TRUE(checks.has_value());
        for (const auto& check : checks.value_or(std::vector<ProtectionCheck>{})) {
            if (check.ticket == ticket) return check;
        }
        ADD_FAILURE() << "no check for ticket " << ticket;
        return {};
    }

    // One step, once the terminal has polled since the clocks last moved.
    std::vector<event::Risk> pass() {
        while (!ea_online(engine())) std::this_thread::yield();
        protect_positions(engine());
        return risk_events();
    }

    std::optional<testing::ScriptedTerminal> terminal_;
};

TEST_F(StopRepairTest, RepairsOnlyWhatAutoModeOpenedOrTheTraderApproved) {
    struct Case {
        ProtectionCheck check;
        bool repaired;
    };
    auto no_stop_price = unprotected(6);
    no_stop_price.sl_price.reset();
    auto pending = unprotected(7);
    pending.state = CheckState::Pending;
    auto acknowledged = unprotected(8);
    acknowledged.state = CheckState::Acknowledged;
    auto later = unprotected(9);
    later.repair_next_ms = now() + 1;
    const std::vector<Case> cases{
        {unprotected(1, "AUTO"), true},         {unprotected(2, "lead_approved"), true},
        {unprotected(3, "Strategy_Approved"), true}, {unprotected(4, "trade_page"), false},
        {unprotected(5, "auto "), false},       {no_stop_price, false},
        {pending, false},                       {acknowledged, false},
        {later, false},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        store(c.check);
        if (c.repaired) expected.push_back("MODIFY|" + std::to_string(c.check.ticket) + "|1.08|-1");
    }
    terminal_->script(by_prefix({{"MODIFY", "OK|MODIFY"}}));
    pass();
    EXPECT_EQ(terminal_->taken_wires(), expected);
    for (const auto& c : cases) {
        auto db = engine().trading_db.lock();
        auto checks = select_protection_checks(*db, "1001");
        const auto found = std::ranges::find(*checks, c.check.ticket, &ProtectionCheck::ticket);
        EXPECT_EQ(found->repair_tries, c.repaired ? 1u : 0u) << c.check.ticket;
    }
}

TEST_F(StopRepairTest, ThreeRepairsWithGrowingWaitsThenTheConfirmedClose) {
    store(unprotected(7));
    terminal_->script(by_prefix({{"MODIFY", "OK|MODIFY"},
                                 {"POSITIONSOPEN", positions_line({kWithoutStop})},
                                 {"CLOSEPARTIAL", "OK|CLOSEPARTIAL"}}));
    pass();
    EXPECT_EQ(terminal_->taken_wires(), std::vector<std::string>{"MODIFY|7|1.08|-1"});
    EXPECT_EQ(stored().note, "stop set again at 1.08000; the next list confirms it");
    EXPECT_EQ(log_->find(log::Level::warn, "orders", "Ticket #7 BUY EURUSD: stop set again at 1.08000").size(), 1u);

    std::vector<event::Risk> events;
    for (const auto wait : {15s, 60s, 180s}) {
        EXPECT_EQ(stored().repair_next_ms, now() + std::chrono::milliseconds(wait).count());
        advance(wait - 1s);
        pass();
        EXPECT_TRUE(terminal_->taken().empty());
        advance(1s);
        events = pass();
        if (wait != 180s) {
            EXPECT_EQ(terminal_->taken_wires(), std::vector<std::string>{"MODIFY|7|1.08|-1"});
        }
    }
    EXPECT_EQ(terminal_->taken_wires(), (std::vector<std::string>{"POSITIONSOPEN|ALL", "CLOSEPARTIAL|7|1000000000"}));
    const auto check = stored();
    EXPECT_EQ(check.repair_tries, 3u);
    EXPECT_EQ(check.close_tries, 3u);
    EXPECT_EQ(check.note, "closed: its stop couldn't be set");
    EXPECT_EQ(events, (std::vector<event::Risk>{
                                 {"UNPROTECTED_CLOSED",
                                  "Ticket #7 BUY EURUSD was closed: auto mode opened it and its stop loss couldn't be "
                                  "set after 3 tries, so the app closed it rather than leave it without one."}}));
    advance(1h);
    pass();
    EXPECT_TRUE(terminal_->taken().empty());
}

TEST_F(StopRepairTest, RepairNoteSaysWhatCameBack) {
    const std::vector<std::pair<std::optional<std::string>, std::string>> cases{
        {"ERR|10016|invalid stops", "MetaTrader refused the stop (10016 invalid stops)"},
        {std::nullopt, "the stop change got no answer (EA received the command but no ACK arrived"},
    };
    for (const auto& [reply, note] : cases) {
        store(unprotected(7));
        terminal_->script(by_prefix({{"MODIFY", reply}}));
        pass();
        const auto check = stored();
        EXPECT_EQ(check.repair_tries, 1u);  // a failed request counts as a try
        EXPECT_TRUE(check.note && check.note->starts_with(note)) << check.note.value_or("");
        terminal_->taken();
    }
}

TEST_F(StopRepairTest, RefusedClosesAreTriedThreeTimesAndReportedOnce) {
    auto check = unprotected(7, "lead_approved");
    check.repair_tries = 3;
    store(check);
    terminal_->script(by_prefix({{"POSITIONSOPEN", positions_line({kWithoutStop})},
                                 {"CLOSEPARTIAL", "ERR|10019|no money"}}));
    for (const auto wait : {15s, 60s}) {
        EXPECT_TRUE(pass().empty());
        EXPECT_EQ(terminal_->taken().size(), 2u);
        EXPECT_EQ(stored().repair_next_ms, now() + std::chrono::milliseconds(wait).count());
        EXPECT_EQ(stored().note, "MetaTrader refused the close (10019 no money)");
        advance(wait - 1s);
        pass();
        EXPECT_TRUE(terminal_->taken().empty());
        advance(1s);
    }
    const auto events = pass();
    EXPECT_EQ(stored().close_tries, 3u);
    EXPECT_EQ(events,
              (std::vector<event::Risk>{{"UNPROTECTED_CLOSE_FAILED",
                                         "Ticket #7 BUY EURUSD has no stop loss and couldn't be closed: MetaTrader "
                                         "refused it 3 times (10019 no money). Close it or set its stop in MetaTrader "
                                         "now."}}));
    terminal_->taken();
    advance(1h);
    pass();
    EXPECT_TRUE(terminal_->taken().empty());
}

TEST_F(StopRepairTest, UnansweredCloseIsNeverSentAgain) {
    auto check = unprotected(7);
    check.repair_tries = 3;
    store(check);
    terminal_->script(by_prefix({{"POSITIONSOPEN", positions_line({kWithoutStop})}, {"CLOSEPARTIAL", std::nullopt}}));
    const auto events = pass();
    const auto taken = terminal_->taken();
    ASSERT_EQ(taken.size(), 2u);
    const std::string no_ack = EngineError::no_ack(taken[1].id).text();
    EXPECT_EQ(stored().close_tries, 3u);
    EXPECT_EQ(stored().note, "the close got no answer (" + no_ack + "); not sent again");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, "UNPROTECTED_CLOSE_FAILED");
    EXPECT_NE(events[0].message.find(no_ack), std::string::npos);
    advance(1h);
    pass();
    EXPECT_TRUE(terminal_->taken().empty());
}

TEST_F(StopRepairTest, ClosesOnlyWhenTheListConfirmsTheMissingStop) {
    struct Case {
        std::string list;
        bool postponed;  // the list cannot tell: try again in a minute; else it settled the check
    };
    const std::vector<Case> cases{
        {"ERR|NO_CONNECTION", true},
        {positions_line({"TICKET|8|TYPE|BUY"}, 2), true},
        {positions_line({"TICKET|8|TYPE|BUY"}), false},
        {positions_line({"TICKET|7|TYPE|BUY|SYMBOL|EURUSD|SL|1.07"}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        auto check = unprotected(7);
        check.repair_tries = 3;
        check.repair_next_ms = now();
        store(check);
        terminal_->script(by_prefix({{"POSITIONSOPEN", c.list}}));
        for (const auto& event : pass()) EXPECT_FALSE(event.code.starts_with("UNPROTECTED_CLOSE")) << event.code;
        EXPECT_EQ(terminal_->taken_wires(), std::vector<std::string>{"POSITIONSOPEN|ALL"});
        if (c.postponed) {
            const auto after = stored();
            EXPECT_EQ(after.close_tries, 0u);
            EXPECT_EQ(after.repair_next_ms, now() + 60'000);
            EXPECT_EQ(after.note, "MetaTrader's list couldn't confirm it is still without a stop; nothing was closed");
        }
    }
}

}  // namespace
}  // namespace vostrel::engine
