#include "engine/monitor/emergency_step.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "engine/monitor/tests/monitor_test_support.hpp"
#include "engine/monitor/tests/scripted_terminal.hpp"

namespace vostrel::engine {
namespace {

using namespace std::chrono_literals;
using testing::positions_line;
using testing::utc_ms;

TEST(OpenPositionsFromRowsTest, KeepsMarketPositionsWithAUsableTicket) {
    const std::vector<bridge::ReplyFields> rows{
        {{"TICKET", "7"}, {"TYPE", "BUY"}, {"SYMBOL", "EURUSD"}, {"LOTS", "0.5"}},
        {{"TICKET", "+8"}, {"TYPE", "SELL"}, {"LOTS", "lots"}},
        {{"TICKET", "-9"}, {"TYPE", "SELL"}},
        {{"TICKET", "10"}, {"TYPE", "BUYLIMIT"}, {"LOTS", "1"}},
        {{"TICKET", "x"}, {"TYPE", "BUY"}},
        {{"TICKET", "99999999999999999999"}, {"TYPE", "BUY"}},
        {{"TYPE", "SELL"}},
        {{"TICKET", "11"}, {"TYPE", "buy"}},
    };
    const std::vector<OpenPosition> expected{{7, "EURUSD", "BUY", 0.5}, {8, "", "SELL", 0.0}, {-9, "", "SELL", 0.0}};
    EXPECT_EQ(open_positions_from_rows(rows), expected);
}

TEST(ReplyCountTest, ReadsOnlyUnsignedThirtyTwoBitCounts) {
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases{
        {"3", 3},        {" +3 ", 3},          {"4294967295", 4294967295u}, {"4294967296", std::nullopt},
        {"", std::nullopt}, {"+", std::nullopt}, {"-1", std::nullopt},        {"1.0", std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        bridge::Ack reply;
        reply.fields["CLOSED"] = value;
        EXPECT_EQ(reply_count(reply, "CLOSED"), expected) << '"' << value << '"';
    }
    EXPECT_EQ(reply_count(bridge::Ack{}, "CLOSED"), std::nullopt);
}

class EmergencyStepTest : public testing::MonitorTest {
protected:
    void SetUp() override {
        start_at(utc_ms(2026, 12, 15, 10));
        *engine().account_slot.lock() = "1001";
        terminal_.emplace(engine(), "1001", [this] { advance(31s); });
    }

    std::int64_t now() { return engine().engine_clock().unix_ms; }

    Emergency record(EmergencyPhase phase) {
        Emergency r;
        r.account = "1001";
        r.key = "daily:2026-12-15";
        r.reason = "today's loss reached the 3% daily limit";
        r.phase = phase;
        r.started_ms = r.updated_ms = now();
        r.note = "as stored";
        return r;
    }

    void store(const Emergency& r) { save_emergency(engine(), r); }

    Emergency stored() {
        auto db = engine().trading_db.lock();
        auto found = load_emergency(*db, "1001");
        EXPECT_TRUE(found && *found);
        return found && *found ? **found : Emergency{};
    }

    void answer(std::map<std::string, std::optional<std::string>> lines) {
        terminal_->script(testing::by_prefix(std::move(lines)));
    }

    std::optional<Emergency> start_daily_flatten() {
        auto started = start_flatten(engine(), "1001", EmergencyTrigger::DailyLoss, "daily:2026-12-15", "r");
        risk_events();
        return started;
    }

    std::vector<event::Risk> step(std::optional<Emergency> handed = std::nullopt) {
        drive_emergency_close(engine(), std::move(handed));
        return risk_events();
    }

    std::optional<testing::ScriptedTerminal> terminal_;
};

TEST_F(EmergencyStepTest, CloseAllThenAnEmptyListVerifiesTheAccountFlat) {
    struct Case {
        EmergencyTrigger trigger;
        std::string close_reply;
        std::optional<std::uint32_t> total;
        std::optional<std::string> last_error;
        std::string message;
    };
    const std::vector<Case> cases{
        {EmergencyTrigger::DailyLoss, "OK|CLOSEALL|CLOSED|3|ERRORS|0", 3, std::nullopt,
         "Daily loss limit: All 3 positions closed; MetaTrader's list shows no open position."},
        {EmergencyTrigger::Challenge, "OK|CLOSEALL|CLOSED|0|ERRORS|0", 0, std::nullopt,
         "Challenge auto-flatten: MetaTrader's list shows no open position: nothing needed closing."},
        // A refusal does not decide it: the list does.
        {EmergencyTrigger::DailyLoss, "ERR|TRADE_DISABLED|market closed", std::nullopt,
         "MetaTrader refused the close: TRADE_DISABLED market closed",
         "Daily loss limit: MetaTrader's list shows no open position: the account is flat."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.close_reply);
        answer({{"CLOSEALL", c.close_reply}, {"POSITIONSOPEN", positions_line({})}});
        auto started = start_flatten(engine(), "1001", c.trigger, "k", "r");
        ASSERT_TRUE(started);
        risk_events();
        const auto events = step(started);

        const auto taken = terminal_->taken();
        ASSERT_EQ(taken.size(), 2u);
        EXPECT_TRUE(taken[0].wire.starts_with("CLOSEALL|ALL|OPEN|0|0|0|")) << taken[0].wire;
        EXPECT_EQ(row(taken[0].id)->source, c.trigger == EmergencyTrigger::Challenge ? "challenge" : "risk");
        EXPECT_EQ(taken[1].wire, "POSITIONSOPEN|ALL");

        const Emergency after = stored();
        EXPECT_EQ(after.phase, EmergencyPhase::VerifiedFlat);
        EXPECT_EQ(after.attempts, 1u);
        EXPECT_EQ(after.total, c.total);
        EXPECT_EQ(after.last_error, c.last_error);
        EXPECT_EQ(after.next_ms, std::nullopt);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, "EMERGENCY_FLAT");
        EXPECT_EQ(events[0].message, c.message);
        EXPECT_EQ(std::string(trigger_label(c.trigger)) + ": " + after.note, c.message);
    }
}

TEST_F(EmergencyStepTest, RetriesOnAGrowingScheduleGivesUpOnceAndSeesTheTraderFlatten) {
    const std::string one_left = "TICKET|9|TYPE|BUY|SYMBOL|EURUSD|LOTS|0.3";
    answer({{"CLOSEALL", "OK|CLOSEALL|CLOSED|2|ERRORS|1|LAST_ERROR|10018"},
            {"POSITIONSOPEN", positions_line({one_left})},
            {"CLOSEPARTIAL", "OK|CLOSEPARTIAL"}});
    auto events = step(start_daily_flatten());

    Emergency r = stored();
    EXPECT_EQ(r.phase, EmergencyPhase::PartiallyClosed);
    EXPECT_EQ(r.total, 3u);
    EXPECT_EQ(r.closed, 2u);
    EXPECT_EQ(r.last_error, "MetaTrader couldn't close 1 position (error 10018)");
    EXPECT_EQ(r.remaining, (std::vector<OpenPosition>{{9, "EURUSD", "BUY", 0.3}}));
    EXPECT_EQ(r.note, "Closed 2 of 3, 1 still open, retrying in 30 s (only the ones still open).");
    EXPECT_EQ(r.next_ms, now() + 30'000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, "EMERGENCY_PROGRESS");
    EXPECT_EQ(events[0].message, "Daily loss limit: " + r.note);
    terminal_->taken();

    // Attempts 2 and 3 close the one left and wait 60 s, then 120 s.
    std::chrono::seconds wait = 30s;
    for (const std::int64_t next_wait : {60, 120}) {
        advance(wait - 1s);
        EXPECT_TRUE(step().empty());
        EXPECT_TRUE(terminal_->taken().empty());
        advance(1s);
        step();
        EXPECT_EQ(terminal_->taken_wires(),
                  (std::vector<std::string>{"CLOSEPARTIAL|9|1000000000", "POSITIONSOPEN|ALL"}));
        EXPECT_EQ(stored().next_ms, now() + next_wait * 1000);
        wait = std::chrono::seconds(next_wait);
    }

    advance(wait);
    events = step();
    r = stored();
    EXPECT_TRUE(r.gave_up);
    EXPECT_EQ(r.attempts, 4u);
    EXPECT_EQ(r.note,
              "Couldn't close 1 position, check MetaTrader. Closed 2 of 3, 1 still open after 4 tries (last error: "
              "MetaTrader couldn't close 1 position (error 10018)). Close them there; new orders stay blocked until "
              "the account is flat or you acknowledge it.");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, "EMERGENCY_FAILED");
    terminal_->taken();

    // After giving up: a silent re-check each minute, no more closes.
    advance(60s);
    EXPECT_TRUE(step().empty());
    EXPECT_EQ(terminal_->taken_wires(), std::vector<std::string>{"POSITIONSOPEN|ALL"});
    EXPECT_EQ(stored().next_ms, now() + 60'000);
    EXPECT_EQ(stored().phase, EmergencyPhase::PartiallyClosed);

    answer({{"POSITIONSOPEN", positions_line({})}});
    advance(60s);
    events = step();
    r = stored();
    EXPECT_EQ(r.phase, EmergencyPhase::VerifiedFlat);
    EXPECT_EQ(r.closed, 3u);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, "EMERGENCY_FLAT");
    EXPECT_EQ(events[0].message, "Daily loss limit: All 3 positions closed; MetaTrader's list shows no open position.");
}

TEST_F(EmergencyStepTest, UnconfirmedCloseAllIsOnlyReadBackThirtySecondsLater) {
    answer({{"CLOSEALL", std::nullopt}, {"POSITIONSOPEN", positions_line({})}});
    auto events = step(start_daily_flatten());
    const auto taken = terminal_->taken();
    ASSERT_EQ(taken.size(), 1u);  // no read-back in that pass

    Emergency r = stored();
    const std::string no_ack = EngineError::no_ack(taken[0].id).text();
    EXPECT_EQ(r.phase, EmergencyPhase::OutcomeUnknown);
    EXPECT_EQ(r.last_error, no_ack);
    EXPECT_EQ(r.note, "MetaTrader didn't confirm the close (" + no_ack +
                          "). The app checks the open positions in 30 s before trying again.");
    EXPECT_EQ(r.next_ms, now() + 30'000);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, "EMERGENCY_UNKNOWN");
    EXPECT_EQ(events[0].message, "Daily loss limit: " + r.note);

    advance(29s);
    step();
    EXPECT_TRUE(terminal_->taken().empty());
    advance(1s);
    step();
    EXPECT_EQ(terminal_->taken_wires(), std::vector<std::string>{"POSITIONSOPEN|ALL"});
    EXPECT_EQ(stored().note, "MetaTrader's list shows no open position: the account is flat.");
}

TEST_F(EmergencyStepTest, AListThatCannotBeTrustedNeverVerifiesFlat) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {positions_line({}, std::nullopt, "2002"), "the list came from account 2002 instead of 1001"},
        {"OK|POSITIONS|COUNT|0", "the list came from account ? instead of 1001"},
        {positions_line({"TICKET|9|TYPE|BUY"}, 2), "the list was incomplete"},
        {"OK|POSITIONS|ACCOUNT|1001|COUNT|none", "the list was incomplete"},
        {"ERR|NO_CONNECTION|terminal offline", "NO_CONNECTION terminal offline"},
        {"OK|ACCOUNT|ACCOUNT|1001|COUNT|0", "ACCOUNT"},
    };
    for (const auto& [list, reason] : cases) {
        SCOPED_TRACE(list);
        answer({{"CLOSEALL", "OK|CLOSEALL|CLOSED|1|ERRORS|0"}, {"POSITIONSOPEN", list}});
        store(record(EmergencyPhase::Requested));
        auto events = step();
        Emergency r = stored();
        const std::string message = "Daily loss limit: the close was sent but the app couldn't read the open "
                                    "positions to check it (" + reason + "). Checking again shortly.";
        EXPECT_EQ(r.phase, EmergencyPhase::OutcomeUnknown);
        EXPECT_EQ(r.last_error, "the open positions couldn't be read: " + reason);
        EXPECT_EQ(r.note, message);
        EXPECT_EQ(r.next_ms, now() + 15'000);
        EXPECT_EQ(events, (std::vector<event::Risk>{{"EMERGENCY_UNKNOWN", message}}));

        // Outside a close attempt the failure is quiet: only the next look moves.
        Emergency waiting = record(EmergencyPhase::PartiallyClosed);
        waiting.gave_up = true;
        waiting.remaining = std::vector<OpenPosition>{{9, "EURUSD", "BUY", 0.1}};
        store(waiting);
        EXPECT_TRUE(step().empty());
        r = stored();
        EXPECT_EQ(r.phase, EmergencyPhase::PartiallyClosed);
        EXPECT_EQ(r.note, "as stored");
        EXPECT_EQ(r.last_error, "the open positions couldn't be read: " + reason);
        EXPECT_EQ(r.next_ms, now() + 15'000);
        terminal_->taken();
    }
}

TEST_F(EmergencyStepTest, StoredClosingRecordIsReadBackNotClosedAgain) {
    Emergency closing = record(EmergencyPhase::Closing);
    closing.attempts = 1;
    closing.updated_ms = now() - 10'000;  // the run before stopped mid-attempt
    store(closing);
    answer({{"POSITIONSOPEN", positions_line({})}});
    step();
    EXPECT_TRUE(terminal_->taken().empty());
    advance(20s);
    step();
    EXPECT_EQ(terminal_->taken_wires(), std::vector<std::string>{"POSITIONSOPEN|ALL"});
    EXPECT_EQ(stored().phase, EmergencyPhase::VerifiedFlat);
}

TEST_F(EmergencyStepTest, PerPositionAttemptTriesEveryPositionAndAwaitsTheUnconfirmedOne) {
    Emergency r = record(EmergencyPhase::PartiallyClosed);
    r.attempts = 1;
    r.remaining = std::vector<OpenPosition>{{7, "EURUSD", "BUY", 0.1}, {8, "GBPUSD", "SELL", 0.2}, {9, "", "BUY", 1}};
    store(r);
    answer({{"CLOSEPARTIAL|7|", std::nullopt},
            {"CLOSEPARTIAL|8|", "ERR|10019|no money"},
            {"CLOSEPARTIAL|9|", "OK|CLOSEPARTIAL"}});
    const auto events = step();
    const auto taken = terminal_->taken();
    ASSERT_EQ(taken.size(), 3u);  // every position, and no read-back
    EXPECT_EQ(taken[2].wire, "CLOSEPARTIAL|9|1000000000");

    r = stored();
    const std::string unconfirmed = "closing #7: " + EngineError::no_ack(taken[0].id).text();
    EXPECT_EQ(r.phase, EmergencyPhase::OutcomeUnknown);
    EXPECT_EQ(r.attempts, 2u);
    EXPECT_EQ(r.last_error, unconfirmed);
    EXPECT_NE(r.note.find(unconfirmed), std::string::npos);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, "EMERGENCY_UNKNOWN");

    // All answered: the refusal stays the last error and the list follows.
    r.phase = EmergencyPhase::PartiallyClosed;
    r.next_ms.reset();
    store(r);
    answer({{"CLOSEPARTIAL|8|", "ERR|10019|no money"},
            {"CLOSEPARTIAL", "OK|CLOSEPARTIAL"},
            {"POSITIONSOPEN", positions_line({"TICKET|8|TYPE|SELL"})}});
    step();
    EXPECT_EQ(terminal_->taken().size(), 4u);
    EXPECT_EQ(stored().last_error, "closing #8: 10019 no money");
    EXPECT_EQ(stored().phase, EmergencyPhase::PartiallyClosed);
}

TEST_F(EmergencyStepTest, CountsPositionsThatAppearAndDisappear) {
    Emergency r = record(EmergencyPhase::PartiallyClosed);
    r.gave_up = true;
    r.attempts = 4;
    r.total = 3;
    r.closed = 1;
    r.remaining = std::vector<OpenPosition>{{7, "", "BUY", 0}, {8, "", "BUY", 0}};
    store(r);
    answer({{"POSITIONSOPEN", positions_line({"TICKET|8|TYPE|BUY", "TICKET|10|TYPE|SELL"})}});
    step();
    r = stored();
    EXPECT_EQ(r.closed, 2u);
    EXPECT_EQ(r.total, 4u);
    EXPECT_EQ(r.remaining->size(), 2u);
}

TEST_F(EmergencyStepTest, DoesNothingWhenNotItsTurn) {
    answer({});
    store(record(EmergencyPhase::Requested));
    {
        const auto acknowledging = engine().emergency_gate.acquire();
        step();
    }
    EXPECT_EQ(stored().phase, EmergencyPhase::Requested);

    Emergency flat = record(EmergencyPhase::VerifiedFlat);
    store(flat);
    step();
    EXPECT_EQ(stored(), flat);

    // An unreadable row is never taken for "no close": it is reported.
    exec("UPDATE emergency_close SET state = '{' WHERE account = '1001'");
    step();
    EXPECT_EQ(log_->find(log::Level::error, kEngineLogTarget, "emergency close of account 1001 can't be read").size(),
              1u);
    EXPECT_TRUE(terminal_->taken().empty());
}

TEST_F(EmergencyStepTest, WaitsForAnOrderSubmissionBeforeItsFirstCommand) {
    answer({{"CLOSEALL", "OK|CLOSEALL|CLOSED|0|ERRORS|0"}, {"POSITIONSOPEN", positions_line({})}});
    store(record(EmergencyPhase::Requested));
    auto submission = engine().order_gate.acquire();
    std::jthread close_step([this] { drive_emergency_close(engine(), std::nullopt); });
    while (engine().order_gate.waiting() == 0) std::this_thread::yield();
    EXPECT_TRUE(terminal_->taken().empty());
    EXPECT_EQ(stored().phase, EmergencyPhase::Requested);
    submission.reset();
    close_step.join();
    EXPECT_EQ(terminal_->taken().size(), 2u);
    EXPECT_EQ(stored().phase, EmergencyPhase::VerifiedFlat);
}

}  // namespace
}  // namespace vostrel::engine
