#include "engine/core/replies.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "engine/core/command_queue.hpp"
#include "engine/core/tests/engine_test_support.hpp"

namespace vostrel::engine {
namespace {

using testing::EngineTest;

class EngineCoreReplies : public EngineTest {
protected:
    void SetUp() override {
        start();
        events_.emplace(engine().subscribe());
    }

    std::vector<EngineEvent> events() {
        std::vector<EngineEvent> out;
        for (;;) {
            auto got = events_->try_recv();
            auto* event = std::get_if<EngineEvent>(&got);
            if (!event) return out;
            out.push_back(std::move(*event));
        }
    }

    // A trading command the waiter gave up on: its row reads `state`.
    std::string given_up(const std::string& id, const std::string& wire, const std::string& state) {
        auto db = engine().trading_db.lock();
        auto inserted = db->execute("INSERT INTO commands (id, source, wire, state, created_at) "
                                    "VALUES (?1, 'desk', ?2, ?3, 1)",
                                    id, wire, state);
        EXPECT_TRUE(inserted.has_value());
        return id;
    }

    std::size_t late_warnings(const std::string& id) {
        return log_->find(log::Level::warn, "vostrel_engine::engine", "late ACK for " + id).size();
    }

    std::optional<BroadcastReceiver<EngineEvent>> events_;
};

TEST_F(EngineCoreReplies, UnparseableLinesAreLoggedWithTheirFirst200Characters) {
    const std::string long_line = "ok|" + std::string(300, 'x');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "unparseable ACK (empty payload): "},
        {" \t ", "unparseable ACK (empty payload):  \t "},
        {"OK", "unparseable ACK (payload has no kind/code): OK"},
        {long_line, "unparseable ACK (payload must start with OK or ERR, got `ok`): " + long_line.substr(0, 200)},
    };
    for (const auto& [line, message] : cases) {
        accept_reply(engine(), line);
        EXPECT_EQ(log_->find(log::Level::warn, "vostrel_engine::engine", message).size(), 1U) << message;
    }
    EXPECT_TRUE(events().empty());
}

TEST_F(EngineCoreReplies, TicksAndOtherOwnLinesAreAnnouncedForTheBoundAccountOnly) {
    accept_reply(engine(), "OK|TICK|BID|abc|ASK|1.2|ACCOUNT|2002");  // unbound: any account
    set_heartbeat_account(engine(), "1001");
    accept_reply(engine(), "OK|TICK|SYMBOL|EURUSD|BID|1.1|ACCOUNT|2002");
    accept_reply(engine(), "OK|TICK|SYMBOL|EURUSD|BID|1.1|ASK|1.2|TIME|12:00:01|ACCOUNT|1001");
    accept_reply(engine(), "OK|HELLO|CAPS|HIST2");

    auto seen = events();
    ASSERT_EQ(seen.size(), 3U);
    EXPECT_EQ(seen[0], EngineEvent(event::Tick{"", std::nullopt, 1.2, std::nullopt}));
    EXPECT_EQ(seen[1], EngineEvent(event::Tick{"EURUSD", 1.1, 1.2, "12:00:01"}));
    ASSERT_TRUE(std::holds_alternative<event::Unsolicited>(seen[2]));
    EXPECT_EQ(std::get<event::Unsolicited>(seen[2]).ack.kind, "HELLO");
}

TEST_F(EngineCoreReplies, AReplyForAWaitingCallerGoesToItAndNowhereElse) {
    auto pending = enqueue_command(engine(), "q1", bridge::request::Account{}, "risk");
    ASSERT_TRUE(pending.has_value());
    accept_reply(engine(), "OK|ACCOUNT|REQ_ID|q1|EQUITY|5");
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(late_warnings("q1"), 0U);
    auto outcome = await_outcome(engine(), std::move(*pending));
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->fields.at("EQUITY"), "5");
}

TEST_F(EngineCoreReplies, TheSameReplyTwiceChangesNothingTheSecondTime) {
    auto pending = enqueue_command(engine(), "o1", bridge::request::ClosePartial{5, 1}, "desk");
    ASSERT_TRUE(pending.has_value());
    poll();
    accept_reply(engine(), "OK|CLOSE|REQ_ID|o1");
    ASSERT_TRUE(await_outcome(engine(), std::move(*pending)).has_value());
    const auto before = row("o1");
    events();
    accept_reply(engine(), "ERR|LATE|REQ_ID|o1");
    EXPECT_EQ(late_warnings("o1"), 1U);
    EXPECT_EQ(row("o1"), before);
    EXPECT_TRUE(events().empty());
}

TEST_F(EngineCoreReplies, LateRepliesAreRecordedByWhatTheyAnswer) {
    struct Case {
        std::string wire;
        std::string row_state;
        std::string reply_tail;  // after "REQ_ID|<id>"
        bool is_err;
        std::string state;
        std::optional<std::string> fill_state;
    };
    const std::vector<Case> cases = {
        {"MODIFY|5|1.1|-1", "unknown", "|TICKET|5", false, "done_late", std::nullopt},
        {"BUY|EURUSD|0.1|150|0|0|vq-x", "unknown", "|TICKET|9|FILL_STATE|PLACED", false, "placed", "placed"},
        {"SELL|EURUSD|0.2|0|0|0|vq-x", "expired", "|TICKET|9|FILL_STATE|FILLED", false, "done_late", "filled"},
        {"BUY|EURUSD|0.1|150|0|0|vq-x", "dispatched", "", true, "rejected_late", std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string id = given_up("late" + std::to_string(n++), c.wire, c.row_state);
        const std::string line = (c.is_err ? "ERR|OFF_QUOTES|REQ_ID|" : "OK|ORDER|REQ_ID|") + id + c.reply_tail;
        accept_reply(engine(), line);
        auto r = row(id);
        EXPECT_EQ(r->state, c.state) << c.wire;
        EXPECT_EQ(r->ack, line);
        EXPECT_EQ(r->completed_at, testing::kStartMs);
        EXPECT_EQ(r->fill_state, c.fill_state) << c.wire;
        EXPECT_EQ(late_warnings(id), 1U);
        auto seen = events();
        ASSERT_EQ(seen.size(), 1U);
        const auto& command = std::get<event::Command>(seen[0]);
        EXPECT_EQ(command.state, c.state);
        EXPECT_EQ(command.source, "desk");
        EXPECT_EQ(command.wire, c.wire);
        EXPECT_EQ(command.ack->raw, line);
    }
}

TEST_F(EngineCoreReplies, ALateReplyToAQueryOnlyWarns) {
    accept_reply(engine(), "OK|ACCOUNT|REQ_ID|nobody|EQUITY|5");
    EXPECT_EQ(late_warnings("nobody"), 1U);
    EXPECT_TRUE(events().empty());
}

TEST_F(EngineCoreReplies, ALateReplyWhoseStateCannotBeWrittenIsStillAnnounced) {
    const std::string id = given_up("w1", "BUY|EURUSD|0.1|0|0|0|vq-w1", "unknown");
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON commands BEGIN SELECT RAISE(ABORT, 'read-only'); END;");
    accept_reply(engine(), "OK|ORDER|REQ_ID|w1|FILL_STATE|FILLED");
    EXPECT_EQ(log_->find(log::Level::error, "vostrel_engine::engine", "failed to record the late reply to w1: read-only")
                  .size(),
              1U);
    EXPECT_EQ(log_->find(log::Level::error, "vostrel_engine::engine", "failed to record the fill of w1: read-only")
                  .size(),
              1U);
    EXPECT_EQ(events().size(), 1U);
    EXPECT_EQ(row(id)->state, "unknown");
}

TEST(EngineCoreReplyFields, LookupsReadValuesExactlyAsSent) {
    const bridge::ReplyFields fields = {
        {"BID", "1.25"}, {"PAD", " 1.25"}, {"WORD", "abc"}, {"CAPS", " HIST1 , ,HIST2 "}, {"bid", "9"}};
    EXPECT_EQ(btree_str_get(fields, "BID"), "1.25");
    EXPECT_EQ(btree_str_get(fields, "ASK"), std::nullopt);
    EXPECT_EQ(btree_str_number(fields, "BID"), 1.25);
    EXPECT_EQ(btree_str_number(fields, "bid"), 9.0);
    EXPECT_EQ(btree_str_number(fields, "PAD"), std::nullopt);
    EXPECT_EQ(btree_str_number(fields, "WORD"), std::nullopt);
    EXPECT_EQ(btree_str_number(fields, "ASK"), std::nullopt);

    const std::vector<std::pair<std::string, bool>> caps = {
        {" HIST1 , ,HIST2 ", true}, {"HIST2", true}, {"HIST20", false}, {"hist2", false}, {"", false},
    };
    for (const auto& [value, expected] : caps) {
        EXPECT_EQ(ea_has_hist2(bridge::ReplyFields{{"CAPS", value}}), expected) << value;
    }
    EXPECT_FALSE(ea_has_hist2({}));
}

}  // namespace
}  // namespace vostrel::engine
