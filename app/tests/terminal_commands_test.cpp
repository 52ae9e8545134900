// The page commands that reach the terminal as a page calls them: the line
// each sends, the reply written back whatever the terminal said, refused
// arguments that send nothing, the risk book and the emergency
// acknowledgement.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/book_risk_commands.hpp"
#include "app/emergency_commands.hpp"
#include "app/position_commands.hpp"
#include "app/tests/command_test_state.hpp"
#include "engine/monitor/emergency.hpp"

namespace vostrel::app {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class TerminalCommands : public testing::CommandTest {
protected:
    void SetUp() override {
        reply_timeout_ = std::chrono::seconds(40);
        open_state();
        register_position_commands(dispatcher_, state_);
        register_book_risk_commands(dispatcher_, state_);
        register_emergency_commands(dispatcher_, state_);
    }
    void TearDown() override {
        ea.reset();
        CommandTest::TearDown();
    }

    // A terminal of account 1001 that answers every line with `answer`'s
    // text ("{id}" replaced by the command id) and notes the line.
    void connect(std::string answer) {
        ea = std::make_unique<engine::testing::FakeEa>(
            *state_->engine, "1001", [this, answer](const std::string& id, const std::string& wire) {
                std::lock_guard lock(mutex);
                std::string line = wire;
                if (const auto at = line.find(id); at != std::string::npos) line.replace(at, id.size(), "{id}");
                wires.push_back(line);
                std::string reply = answer;
                if (const auto at = reply.find("{id}"); at != std::string::npos) reply.replace(at, 4, id);
                return std::optional<std::string>(reply);
            });
        while (!engine::ea_online(*state_->engine)) std::this_thread::sleep_for(1ms);
    }

    std::vector<std::string> sent() {
        std::lock_guard lock(mutex);
        return wires;
    }

    std::int64_t stored_commands() {
        auto db = state_->engine->trading_db.lock();
        return db->query_one("SELECT COUNT(*) FROM commands", [](const sql::Row& r) { return r.int64(0); })
            ->value_or(-1);
    }

    std::mutex mutex;
    std::vector<std::string> wires;
    std::unique_ptr<engine::testing::FakeEa> ea;
};

TEST_F(TerminalCommands, EachCommandSendsItsLineAndAnswersWithTheReply) {
    connect("OK|DONE|REQ_ID|{id}|B|2|A|1|REC|X|1|REC|Y|2");
    const std::string answer =
        R"({"detail":null,"fields":{"A":"1","B":"2"},"kind":"DONE","raw":"OK|DONE|REQ_ID|{id}|B|2|A|1|REC|X|1|REC|Y|2",)"
        R"("records":[{"X":"1"},{"Y":"2"}],"req_id":"{id}","status":"ok"})";
    struct Row {
        std::string cmd;
        json args;
        std::string wire;
    };
    const std::vector<Row> rows{
        {"close_position", {{"ticket", 11}}, "CLOSEPARTIAL|11|1000000000"},
        {"close_position", {{"ticket", 11}, {"lots", nullptr}}, "CLOSEPARTIAL|11|1000000000"},
        {"close_position", {{"ticket", -4}, {"lots", 0.25}}, "CLOSEPARTIAL|-4|0.25"},
        {"modify_position", {{"ticket", 5}}, "MODIFY|5|-1|-1"},
        {"modify_position", {{"ticket", 5}, {"sl", 1.1}, {"tp", 0}}, "MODIFY|5|1.1|0"},
        {"close_all", json::object(), "CLOSEALL|ALL|OPEN|0|0|0|{id}"},
        {"cancel_pending_orders", nullptr, "CLOSEALL|ALL|PENDING|0|0|0|{id}"},
        {"get_account", json::object(), "ACCOUNT"},
        {"get_positions", json::object(), "POSITIONS|ALL"},
    };
    for (const auto& row : rows) {
        const std::string got = call(row.cmd, row.args);
        ASSERT_FALSE(got.starts_with("error")) << row.cmd << ": " << got;
        const json reply = json::parse(got);
        const std::string id = reply.at("req_id");
        std::string expected = answer;
        for (auto at = expected.find("{id}"); at != std::string::npos; at = expected.find("{id}")) {
            expected.replace(at, 4, id);
        }
        EXPECT_EQ(got, expected) << row.cmd;
        EXPECT_EQ(sent().back(), row.wire) << row.cmd;
    }
}

TEST_F(TerminalCommands, AnErrReplyIsAnAnswerNotAFailure) {
    for (const auto& [line, detail] : std::vector<std::pair<std::string, json>>{
             {"ERR|TRADE_DISABLED|market closed|REQ_ID|{id}", "market closed"}, {"ERR|TRADE_DISABLED|REQ_ID|{id}", nullptr}}) {
        ea.reset();
        connect(line);
        const json reply = json::parse(call("close_all"));
        EXPECT_EQ(reply.at("status"), "err");
        EXPECT_EQ(reply.at("kind"), "TRADE_DISABLED");
        EXPECT_EQ(reply.at("detail"), detail);
        EXPECT_EQ(reply.at("fields"), json::object());
        EXPECT_EQ(reply.at("records"), json::array());
    }
}

TEST_F(TerminalCommands, RefusedArgumentsSendNothing) {
    connect("OK|DONE|REQ_ID|{id}");
    struct Row {
        std::string cmd;
        json args;
        std::string answer;  // the whole answer, or its start
    };
    const std::vector<Row> rows{
        {"close_position", {{"ticket", "11"}}, "error: invalid args `ticket` for command `close_position`: "},
        {"close_position", {{"ticket", 1.5}}, "error: invalid args `ticket` for command `close_position`: "},
        {"close_position", json::object(), "error: invalid args `ticket` for command `close_position`: "},
        {"close_position", {{"ticket", 1}, {"lots", "all"}}, "error: invalid args `lots` for command `close_position`: "},
        {"modify_position", {{"ticket", 5}, {"sl", "1.1"}}, "error: invalid args `sl` for command `modify_position`: "},
        {"modify_position", {{"ticket", 5}, {"sl", -1.1}}, "error: prices must be positive numbers"},
        {"modify_position", {{"ticket", 5}, {"sl", 1.1}, {"tp", -0.5}}, "error: prices must be positive numbers"},
        {"risk_book", {{"symbol", 7}}, "error: invalid args `symbol` for command `risk_book`: "},
    };
    for (const auto& row : rows) {
        const std::string got = call(row.cmd, row.args);
        EXPECT_TRUE(got.starts_with(row.answer)) << row.cmd << " " << row.args.dump() << ": " << got;
    }
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(stored_commands(), 0);
}

TEST_F(TerminalCommands, WithoutTheExpertAdvisorTheEngineSentenceIsTheAnswer) {
    for (const std::string cmd : {"close_all", "get_account", "get_positions", "risk_book"}) EXPECT_EQ(call(cmd), "error: EA is offline");
}

TEST_F(TerminalCommands, RiskBookAnswersTheViewWithTheLimits) {
    connect("OK|SNAPSHOT|REQ_ID|{id}|ACCOUNT|1001|SYMBOL|GBPUSD|EQUITY|2000");
    state_->engine->risk_limits.lock()->max_currency_risk_pct = 3;
    const json view = json::parse(call("risk_book", {{"symbol", " GBPUSD "}}));
    EXPECT_EQ(sent(), std::vector<std::string>{"SNAPSHOT|GBPUSD"});
    EXPECT_EQ(view.at("account"), "1001");
    EXPECT_EQ(view.at("equity"), 2000.0);
    EXPECT_EQ(view.at("max_currency_risk_pct"), 3.0);
    EXPECT_EQ(view.at("age_ms"), 0);
    EXPECT_EQ(view.size(), 20u);
}

TEST_F(TerminalCommands, AcknowledgingAnEmergencyResolvesTheConnectedAccountsClose) {
    EXPECT_EQ(call("acknowledge_emergency"), "false");
    *state_->engine->account_slot.lock() = "1001";
    EXPECT_EQ(call("acknowledge_emergency"), "false");

    engine::Emergency record;
    record.account = "1001";
    record.key = "daily:2023-11-14";
    record.phase = engine::EmergencyPhase::PartiallyClosed;
    record.next_ms = 5;
    record.remaining = std::vector<engine::OpenPosition>{{1, "EURUSD", "BUY", 0.1}, {2, "GBPUSD", "SELL", 0.2}};
    {
        auto db = state_->engine->trading_db.lock();
        ASSERT_TRUE(engine::write_emergency_row(*db, record, 1).has_value());
    }
    EXPECT_EQ(call("acknowledge_emergency"), "true");
    auto db = state_->engine->trading_db.lock();
    auto stored = engine::load_emergency(*db, "1001");
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->phase, engine::EmergencyPhase::Resolved);
    EXPECT_EQ((*stored)->note, "You acknowledged it with 2 positions still open.");
    EXPECT_EQ((*stored)->next_ms, std::nullopt);
}

}  // namespace
}  // namespace vostrel::app
