// Entry intents from preparation to outcome: what is stored, what is
// refused before anything is written, how every engine answer maps to an
// outcome, that a fill captures the position's entry in the same
// transaction (and a failed capture undoes the fill), that settled intents
// stay settled, and the start-up repair of intents left in flight.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "agents/intents/entry_capture.hpp"
#include "agents/intents/intent_outcome.hpp"
#include "agents/intents/intent_store.hpp"
#include "agents/intents/tests/intents_test_db.hpp"

namespace vostrel::intents {
namespace {

using ::testing::MatchesRegex;
using testing::kNowMs;

class Intents : public testing::HistoryDbTest {
protected:
    IntentInput manual(std::string command_id = "18bcfe56800001") {
        IntentInput input;
        input.symbol = " eurusd";
        input.side = "sell ";
        input.command_id = std::move(command_id);
        input.requested = json::Value{{"tp_points", 400}, {"lots", 0.1}, {"sl_points", 200}};
        return input;
    }

    std::string prepare(const IntentInput& input) {
        auto id = strat_intent_prepare(*db(), input, kNowMs);
        EXPECT_TRUE(id.has_value()) << id.error().message;
        return id.value_or("");
    }

    StratIntent intent(const std::string& id) {
        auto read = strat_intent_from_row(*db(), id);
        EXPECT_TRUE(read.has_value() && read->has_value());
        return read && *read ? **read : StratIntent{};
    }

    struct Entry {
        std::string ns;
        std::int64_t ticket = 0;
        std::optional<std::string> intent_id;
        std::string channel;
        std::optional<std::int64_t> plan_id;
        std::string state;
        std::int64_t opened_ms = 0;
    };

    std::optional<Entry> entry_of_ticket(std::int64_t ticket) {
        auto read = db()->query_one(
            "SELECT ns, open_ticket, intent_id, channel, captured_plan_id, captured_state, opened_ms "
            "FROM strat_entries WHERE open_ticket = ?1",
            [](const sql::Row& row) {
                return Entry{row.text(0), row.int64(1), row.optional_text(2), row.text(3),
                             row.optional_int64(4), row.text(5), row.int64(6)};
            },
            ticket);
        EXPECT_TRUE(read.has_value());
        return read ? *read : std::nullopt;
    }
};

TEST_F(Intents, PreparedIntentIsStoredTrimmedUpperCasedAndCompact) {
    const std::string id = prepare(manual());
    EXPECT_THAT(id, MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
    const StratIntent stored = intent(id);
    EXPECT_EQ(stored.symbol, "EURUSD");
    EXPECT_EQ(stored.side, "SELL");
    EXPECT_EQ(stored.channel, "manual");
    EXPECT_EQ(stored.state, "prepared");
    EXPECT_EQ(stored.created_ms, kNowMs);
    EXPECT_EQ(stored.state_ms, kNowMs);
    EXPECT_EQ(stored.command_id, "18bcfe56800001");
    EXPECT_EQ(stored.detail, "");
    auto text = db()->query_one("SELECT requested FROM strat_intents WHERE id = ?1",
                                [](const sql::Row& row) { return row.text(0); }, id);
    ASSERT_TRUE(text && *text);
    EXPECT_EQ(**text, R"({"lots":0.1,"sl_points":200,"tp_points":400})");
}

TEST_F(Intents, RefusedInputsWriteNothing) {
    struct Case {
        std::string symbol, side, error;
    };
    const std::vector<Case> cases{
        {"EURUSD", "short", "an entry is a BUY or a SELL"},
        {"EURUSD", "B", "an entry is a BUY or a SELL"},
        {"EURUSD", "BUY1", "an entry is a BUY or a SELL"},
        {"  \t ", "BUY", "an entry needs a symbol"},
        {std::string(41, 'X'), "BUY", "CHECK constraint failed"},
    };
    for (const auto& c : cases) {
        IntentInput input = manual();
        input.symbol = c.symbol;
        input.side = c.side;
        auto id = strat_intent_prepare(*db(), input, kNowMs);
        ASSERT_FALSE(id.has_value()) << c.side;
        EXPECT_THAT(id.error().message, ::testing::HasSubstr(c.error));
    }
    EXPECT_EQ(count("strat_intents"), 0);
}

TEST_F(Intents, OneIntentPerCommandIdButAnyNumberWithout) {
    prepare(manual("same"));
    EXPECT_FALSE(strat_intent_prepare(*db(), manual("same"), kNowMs).has_value());
    IntentInput without = manual();
    without.command_id.reset();
    prepare(without);
    prepare(without);
    EXPECT_EQ(count("strat_intents"), 3);
}

TEST_F(Intents, EveryEngineAnswerHasItsOutcome) {
    using engine::EngineError;
    auto reply = [](bool err, std::string kind, std::optional<std::string> detail, bridge::ReplyFields fields) {
        return engine::EngineResult<bridge::Ack>(bridge::Ack{err, std::move(kind), std::move(detail), "id",
                                                             std::move(fields), {}, "raw"});
    };
    auto error = [](EngineError e) { return engine::EngineResult<bridge::Ack>(std::unexpected(e)); };
    struct Case {
        engine::EngineResult<bridge::Ack> answer;
        IntentOutcome expected;
    };
    const std::vector<Case> cases{
        {error(EngineError::blocked("MAX_LOTS: 5 lots is above the limit of 1")),
         outcome::Refused{"blocked before sending: MAX_LOTS: 5 lots is above the limit of 1"}},
        {error(EngineError::offline()), outcome::Refused{"not sent: the EA is offline"}},
        {error(EngineError::expired()), outcome::Refused{"not sent: the EA didn't pick it up in time"}},
        {error(EngineError::account_changed()),
         outcome::Refused{"AccountChanged: the MetaTrader account changed before it was picked up; never sent"}},
        {error(EngineError::no_ack("abc123")),
         outcome::Unknown{"no answer from MetaTrader after it took the order (comment vq-abc123)"}},
        {error(EngineError::database("disk I/O error")),
         outcome::Unknown{"the order log failed (disk I/O error); the outcome isn't known"}},
        {reply(true, "INVALID_STOPS", " stops too close ", {}),
         outcome::Refused{"MetaTrader refused it: INVALID_STOPS  stops too close"}},
        {reply(true, "NO_MONEY", std::nullopt, {}), outcome::Refused{"MetaTrader refused it: NO_MONEY"}},
        {reply(false, "ORDER", std::nullopt, {{"FILL_STATE", "PLACED"}, {"TICKET", "77"}}),
         outcome::Unknown{"MetaTrader accepted the order (#77) but hadn't filled it yet; check whether it filled"}},
        {reply(false, "ORDER", std::nullopt, {{"FILL_STATE", "PLACED"}}),
         outcome::Unknown{"MetaTrader accepted the order (#) but hadn't filled it yet; check whether it filled"}},
        {reply(false, "ORDER", std::nullopt, {{"TICKET", "123456"}}), outcome::Filled{123456}},
        {reply(false, "ORDER", std::nullopt, {{"TICKET", "0"}}),
         outcome::Unknown{"MetaTrader answered OK without a ticket"}},
        {reply(false, "ORDER", std::nullopt, {{"TICKET", "12x"}}),
         outcome::Unknown{"MetaTrader answered OK without a ticket"}},
        {reply(false, "ORDER", std::nullopt, {}), outcome::Unknown{"MetaTrader answered OK without a ticket"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(intent_outcome_of(c.answer), c.expected) << outcome_text(c.expected);
    }
    EXPECT_EQ(outcome_text(outcome::Filled{9}), "Filled (9)");
    EXPECT_EQ(outcome_text(outcome::Refused{"no"}), "Refused (\"no\")");
}

TEST_F(Intents, OutcomesSettleOnceAndAreNeverUndone) {
    struct Case {
        IntentOutcome outcome;
        std::string state;
        std::optional<std::int64_t> ticket;
        std::string detail;
    };
    const std::vector<Case> cases{
        {outcome::Filled{555}, "filled", 555, ""},
        {outcome::Refused{"blocked before sending: X: y"}, "refused", std::nullopt, "blocked before sending: X: y"},
        {outcome::Unknown{"no answer"}, "unknown", std::nullopt, "no answer"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = prepare(manual("cmd" + std::to_string(n++)));
        ASSERT_TRUE(strat_intent_mark_submitted(*db(), id, kNowMs + 1).has_value());
        EXPECT_EQ(intent(id).state, "submitted");
        ASSERT_TRUE(record_intent_outcome(*db(), id, c.outcome, kNowMs + 2).has_value());
        // A second, different outcome and a late "submitted" change nothing and succeed.
        ASSERT_TRUE(record_intent_outcome(*db(), id, outcome::Unknown{"late"}, kNowMs + 3).has_value());
        ASSERT_TRUE(strat_intent_mark_submitted(*db(), id, kNowMs + 4).has_value());
        const StratIntent settled = intent(id);
        EXPECT_EQ(settled.state, c.state);
        EXPECT_EQ(settled.ticket, c.ticket);
        EXPECT_EQ(settled.detail, c.detail);
        EXPECT_EQ(settled.state_ms, kNowMs + 2);
    }
}

TEST_F(Intents, FillCapturesTheEntryByTheCaptureRule) {
    exec("INSERT INTO trading_accounts (id, platform, login, origin, created_ms) VALUES "
         "(7, ' mt5 ', '4242', 'ea', 0), (8, 'MT5x', '4343', 'ea', 0);"
         "INSERT INTO strat_plans (id, origin, symbol, side, rationale, created_ms) "
         "VALUES (3, 'manual', 'EURUSD', 'SELL', 'why', 1)");
    struct Case {
        std::optional<std::int64_t> account;
        std::optional<std::int64_t> plan;
        bool none_planned;
        std::int64_t ticket;
        std::optional<Entry> expected;
    };
    const std::vector<Case> cases{
        {7, 3, false, 101, Entry{"mt5_position", 101, {}, "manual", 3, "captured", kNowMs}},
        {7, std::nullopt, true, 102, Entry{"mt5_position", 102, {}, "manual", std::nullopt, "none_planned", kNowMs}},
        {8, std::nullopt, false, 103, Entry{"mt4_ticket", 103, {}, "manual", std::nullopt, "not_recorded", kNowMs}},
        {std::nullopt, std::nullopt, false, 104, std::nullopt},  // no verified account: nothing captured
        {99, std::nullopt, false, 105, std::nullopt},            // account without a row
    };
    for (const auto& c : cases) {
        IntentInput input = manual("c" + std::to_string(c.ticket));
        input.account_id = c.account;
        input.plan_id = c.plan;
        input.none_planned = c.none_planned;
        const std::string id = prepare(input);
        ASSERT_TRUE(record_intent_outcome(*db(), id, outcome::Filled{c.ticket}, kNowMs).has_value());
        EXPECT_EQ(intent(id).state, "filled");
        const auto entry = entry_of_ticket(c.ticket);
        ASSERT_EQ(entry.has_value(), c.expected.has_value()) << c.ticket;
        if (!entry) continue;
        EXPECT_EQ(entry->ns, c.expected->ns);
        EXPECT_EQ(entry->intent_id, id);
        EXPECT_EQ(entry->channel, "manual");
        EXPECT_EQ(entry->plan_id, c.expected->plan_id);
        EXPECT_EQ(entry->state, c.expected->state);
    }
}

TEST_F(Intents, ABlankEntryIsCompletedOnceAndAFirstCaptureWins) {
    exec("INSERT INTO trading_accounts (id, platform, login, origin, created_ms) VALUES (7, 'MT4', '1', 'ea', 0);"
         "INSERT INTO strat_entries (account_id, ns, open_ticket, opened_ms, channel, captured_state, created_ms) "
         "VALUES (7, 'mt4_ticket', 500, 42, 'external', 'not_recorded', 42)");
    IntentInput first = manual("a");
    first.account_id = 7;
    first.none_planned = true;
    const std::string first_id = prepare(first);
    ASSERT_TRUE(record_intent_outcome(*db(), first_id, outcome::Filled{500}, kNowMs).has_value());
    auto completed = entry_of_ticket(500);
    ASSERT_TRUE(completed);
    EXPECT_EQ(completed->intent_id, first_id);
    EXPECT_EQ(completed->channel, "manual");
    EXPECT_EQ(completed->state, "none_planned");
    EXPECT_EQ(completed->opened_ms, 42);

    IntentInput second = manual("b");
    second.account_id = 7;
    const std::string second_id = prepare(second);
    ASSERT_TRUE(record_intent_outcome(*db(), second_id, outcome::Filled{500}, kNowMs).has_value());
    EXPECT_EQ(entry_of_ticket(500)->intent_id, first_id);
    EXPECT_EQ(count("strat_entries"), 1);
    // Capturing the same intent again finds its entry and writes nothing.
    auto again = strat_entry_capture(*db(), intent(first_id), 500, "none_planned", std::nullopt, kNowMs);
    ASSERT_TRUE(again && *again);
    EXPECT_EQ(count("strat_entries"), 1);
}

TEST_F(Intents, AFailedCaptureUndoesTheFill) {
    exec("INSERT INTO trading_accounts (id, platform, login, origin, created_ms) VALUES (7, 'MT5', '1', 'ea', 0);"
         "CREATE TEMP TRIGGER no_entries BEFORE INSERT ON strat_entries "
         "BEGIN SELECT RAISE(ABORT, 'entries are refused here'); END;");
    IntentInput input = manual();
    input.account_id = 7;
    const std::string id = prepare(input);
    ASSERT_TRUE(strat_intent_mark_submitted(*db(), id, kNowMs).has_value());
    auto recorded = record_intent_outcome(*db(), id, outcome::Filled{9}, kNowMs + 5);
    ASSERT_FALSE(recorded.has_value());
    EXPECT_THAT(recorded.error().message, ::testing::HasSubstr("entries are refused here"));
    const StratIntent kept = intent(id);
    EXPECT_EQ(kept.state, "submitted");
    EXPECT_EQ(kept.ticket, std::nullopt);
}

TEST_F(Intents, StartUpMarksIntentsLeftInFlightUnknown) {
    IntentInput without = manual();
    without.command_id.reset();
    const std::string a = prepare(manual("aa1"));
    const std::string b = prepare(manual("bb2"));
    const std::string c = prepare(without);
    const std::string done = prepare(manual("cc3"));
    ASSERT_TRUE(strat_intent_mark_submitted(*db(), a, kNowMs).has_value());
    ASSERT_TRUE(strat_intent_mark_submitted(*db(), b, kNowMs).has_value());
    ASSERT_TRUE(record_intent_outcome(*db(), done, outcome::Refused{"no"}, kNowMs).has_value());

    EXPECT_EQ(strat_intents_mark_interrupted(*store_, kNowMs + 9), 3);
    const std::string stopped = "The app stopped before the outcome was known. Check MetaTrader for an order with comment vq-";
    EXPECT_EQ(intent(a).detail, stopped + "aa1.");
    EXPECT_EQ(intent(b).state, "unknown");
    EXPECT_EQ(intent(c).detail, stopped + "?.");
    EXPECT_EQ(intent(c).state_ms, kNowMs + 9);
    EXPECT_EQ(intent(done).state, "refused");
    EXPECT_EQ(strat_intents_mark_interrupted(*store_, kNowMs + 10), 0);
}

TEST(EntryNamespace, OnlyMt5InAnyCaseIsAPositionId) {
    EXPECT_EQ(position_namespace("MT5"), "mt5_position");
    EXPECT_EQ(position_namespace(" mt5 "), "mt5_position");
    EXPECT_EQ(position_namespace("mt4"), "mt4_ticket");
    EXPECT_EQ(position_namespace(""), "mt4_ticket");
    EXPECT_EQ(position_namespace("MT5 build 4000"), "mt4_ticket");
}

TEST(IntentMatch, SymbolAndSideAsTheTerminalReportsThem) {
    StratIntent intent;
    intent.symbol = "EURUSD";
    intent.side = "BUY";
    const struct {
        const char* symbol;
        const char* side;
        bool matches;
    } rows[] = {
        {" eurusd ", " buy ", true}, {"EURUSD", "SELL", false}, {"EURUSD.m", "BUY", false},
        {"EURUSD", "LONG", false},   {"EURUSD", "BUY1", false}, {"", "BUY", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(strat_intent_matches(intent, row.symbol, row.side), row.matches) << row.symbol << "/" << row.side;
    }
}

}  // namespace
}  // namespace vostrel::intents
