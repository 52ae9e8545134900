#include "engine/core/engine.hpp"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/ea_link.hpp"
#include "engine/core/tests/engine_test_support.hpp"

namespace vostrel::engine {
namespace {

using namespace std::chrono_literals;
using testing::EngineTest;
using testing::kStartMs;

void seed_command(sql::Connection& db, const std::string& id, const std::string& state, const std::string& wire) {
    auto inserted = db.execute("INSERT INTO commands (id, source, wire, state, created_at, ack) "
                               "VALUES (?1, 'desk', ?2, ?3, 1, 'earlier')",
                               id, wire, state);
    ASSERT_TRUE(inserted.has_value()) << inserted.error().message;
}

class EngineCoreStartUp : public EngineTest {};

TEST_F(EngineCoreStartUp, CommandsLeftInFlightAreSettledAndNeverSentAgain) {
    auto db = open_db();
    seed_command(db, "q1", "queued", "BUY|EURUSD|0.1|0|0|0|vq-q1");
    seed_command(db, "q2", "queued", "MODIFY|5|1.1|-1");
    seed_command(db, "d1", "dispatched", "SELL|GBPUSD|0.2|0|0|0|vq-d1");
    seed_command(db, "ok", "done", "CLOSEPARTIAL|5|1");
    start(std::move(db));

    for (const char* id : {"q1", "q2"}) {
        auto r = row(id);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->state, "expired");
        EXPECT_EQ(r->ack, "APP_RESTARTED: the app stopped before the EA picked it up; never sent");
        EXPECT_EQ(r->completed_at, kStartMs);
    }
    auto taken = row("d1");
    EXPECT_EQ(taken->state, "unknown");
    EXPECT_EQ(taken->ack,
              "APP_RESTARTED: the EA took it but the app stopped before its reply; check MetaTrader (comment vq-d1).");
    EXPECT_EQ(taken->completed_at, kStartMs);
    EXPECT_EQ(row("ok")->state, "done");
    EXPECT_EQ(row("ok")->ack, "earlier");

    EXPECT_EQ(log_->find(log::Level::warn, "orders",
                         "The app stopped with commands in flight: 2 never sent (now expired), 1 taken by the EA "
                         "without a reply (outcome unknown). None is sent again.")
                  .size(),
              1U);
    EXPECT_EQ(poll(), std::nullopt);
}

TEST_F(EngineCoreStartUp, NothingInFlightLogsNothing) {
    auto db = open_db();
    seed_command(db, "ok", "done", "CLOSEPARTIAL|5|1");
    start(std::move(db));
    EXPECT_EQ(log_->count(), 0U);
}

TEST_F(EngineCoreStartUp, AFailingRepairChangesNoRowAndTheEngineStillStarts) {
    auto db = open_db();
    seed_command(db, "q1", "queued", "BUY|EURUSD|0.1|0|0|0|vq-q1");
    seed_command(db, "d1", "dispatched", "SELL|GBPUSD|0.2|0|0|0|vq-d1");
    ASSERT_TRUE(db.exec("CREATE TRIGGER refuse_unknown BEFORE UPDATE ON commands WHEN NEW.state = 'unknown' "
                        "BEGIN SELECT RAISE(ABORT, 'the disk said no'); END;")
                    .has_value());
    start(std::move(db));

    EXPECT_EQ(row("q1")->state, "queued");
    EXPECT_EQ(row("d1")->state, "dispatched");
    EXPECT_EQ(log_->find(log::Level::error, "vostrel_engine::engine",
                         "couldn't mark the commands left in flight by the last run: the disk said no")
                  .size(),
              1U);
    EXPECT_FALSE(ea_online(engine()));
}

TEST_F(EngineCoreStartUp, StopNoticesAreKeptForExactly90Days) {
    constexpr std::int64_t ninety_days = 7'776'000'000;
    auto db = open_db();
    const std::string insert = "INSERT INTO no_stop_told (account, ticket, told_at) VALUES (?1, ?2, ?3)";
    ASSERT_TRUE(db.execute(insert, "1001", 7, kStartMs - ninety_days).has_value());
    ASSERT_TRUE(db.execute(insert, "1001", 8, kStartMs - ninety_days - 1).has_value());
    ASSERT_TRUE(db.execute(insert, "2002", -3, kStartMs).has_value());
    start(std::move(db));

    EXPECT_EQ(*engine().no_stop_reported.lock(), (NoStopSet{{"1001", 7}, {"2002", -3}}));
    auto left = engine().trading_db.lock()->query_one("SELECT COUNT(*) FROM no_stop_told",
                                                      [](const sql::Row& r) { return r.int64(0); });
    EXPECT_EQ(left.value_or(std::nullopt), 2);
}

TEST_F(EngineCoreStartUp, UnreadableStopNoticesStartEmptyWithAWarning) {
    auto db = open_db();
    ASSERT_TRUE(db.exec("DROP TABLE no_stop_told").has_value());
    start(std::move(db));
    EXPECT_TRUE(engine().no_stop_reported.lock()->empty());
    EXPECT_EQ(log_->find(log::Level::warn, "orders", "couldn't read which positions without a stop were already "
                                                     "reported (no such table: no_stop_told); they may be reported again")
                  .size(),
              1U);
}

TEST(EngineCoreCommandId, MillisecondsInHexThenTheCounterInThreeDigits) {
    struct Case {
        std::int64_t ms;
        std::uint32_t counter;
        std::string id;
    };
    const std::vector<Case> cases = {
        {1'700'000'000'000, 0, "18bcfe56800000"},
        {1'700'000'000'000, 4095, "18bcfe56800fff"},
        {1'700'000'000'000, 4096, "18bcfe56800000"},
        {1'700'000'000'000, 0x1234, "18bcfe56800234"},
        {-5, 1, "0001"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_command_id(c.ms, c.counter), c.id) << c.ms << " " << c.counter;
}

class EngineCoreCells : public EngineTest {
protected:
    void SetUp() override { start(); }
};

TEST_F(EngineCoreCells, IdsOfOneMillisecondDifferInTheirLastDigits) {
    std::set<std::string> ids;
    for (int i = 0; i < 4096; ++i) ids.insert(new_command_id(engine()));
    EXPECT_EQ(ids.size(), 4096U);
    EXPECT_EQ(new_command_id(engine()), "18bcfe56800000");  // the counter went round
}

TEST_F(EngineCoreCells, OnlineWhileTheLastContactIsAtMostFiveSecondsOld) {
    EXPECT_FALSE(ea_online(engine()));
    poll();
    advance(5000ms);
    EXPECT_TRUE(ea_online(engine()));
    advance(1ms);
    EXPECT_FALSE(ea_online(engine()));
    // A contact stamped later than now counts as just now.
    monotonic_->advance(-10s);
    EXPECT_TRUE(ea_online(engine()));
}

TEST_F(EngineCoreCells, CurrentAccountIsTheBoundOneElseTheHeartbeats) {
    EXPECT_EQ(current_account(engine()), std::nullopt);
    next_command(engine(), "", "", "EURUSD-H1", "");  // unbound, empty login
    EXPECT_EQ(current_account(engine()), std::nullopt);
    poll("1001");
    EXPECT_EQ(current_account(engine()), "1001");
    set_heartbeat_account(engine(), "  2002 ");
    EXPECT_EQ(current_account(engine()), "2002");
    EXPECT_EQ(status_slot_get(engine()), "2002");
    set_heartbeat_account(engine(), std::nullopt);
    EXPECT_EQ(current_account(engine()), std::nullopt);
}

TEST_F(EngineCoreCells, ADatabaseLockLeftInsideATransactionIsRolledBack) {
    try {
        auto db = engine().trading_db.lock();
        ASSERT_TRUE(db->exec("BEGIN; INSERT INTO blackouts (start_ms, end_ms, created_at) VALUES (1, 2, 3);")
                        .has_value());
        throw std::runtime_error("task failed");
    } catch (const std::runtime_error&) {
    }
    auto db = engine().trading_db.lock();
    EXPECT_TRUE(db->in_autocommit());
    EXPECT_EQ(log_->find(log::Level::warn, "vostrel_engine::db").size(), 1U);
    EXPECT_EQ(log_->find(log::Level::warn, "vostrel_engine::lock", "Mutex<Connection>").size(), 1U);
}

TEST_F(EngineCoreCells, RememberedSetsAreEmptiedWhenTheirLockIsRecovered) {
    try {
        auto seen = engine().seen_ids.lock();
        seen->insert("abc");
        throw std::runtime_error("task failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(engine().seen_ids.lock()->empty());
}

TEST_F(EngineCoreCells, EventsReachEveryReceiverInSendingOrder) {
    engine().send_event(event::Risk{"NOBODY", "listens"});
    auto first = engine().subscribe();
    auto second = engine().subscribe();
    engine().send_event(event::Risk{"A", "one"});
    engine().send_event(event::Tick{"EURUSD", 1.1, std::nullopt, std::nullopt});
    for (auto* receiver : {&first, &second}) {
        auto one = receiver->try_recv();
        ASSERT_TRUE(std::holds_alternative<EngineEvent>(one));
        EXPECT_EQ(std::get<EngineEvent>(one), EngineEvent(event::Risk{"A", "one"}));
        auto two = receiver->try_recv();
        ASSERT_TRUE(std::holds_alternative<EngineEvent>(two));
        EXPECT_TRUE(std::holds_alternative<event::Tick>(std::get<EngineEvent>(two)));
        EXPECT_TRUE(std::holds_alternative<Empty>(receiver->try_recv()));
    }
}

TEST(EngineCoreEventJson, KindUnderTypeThenTheFields) {
    bridge::Ack ack;
    ack.kind = "ORDER";
    ack.req_id = "abc";
    ack.fields = {{"TICKET", "7"}};
    ack.records = {{{"K", "V"}}};
    ack.raw = "OK|ORDER|REQ_ID|abc|TICKET|7|REC|K|V";
    const std::vector<std::pair<EngineEvent, std::string>> cases = {
        {event::Command{"abc", "desk", "BUY|EURUSD|0.1|0|0|0|vq-abc", "done", ack},
         R"({"type":"command","id":"abc","source":"desk","wire":"BUY|EURUSD|0.1|0|0|0|vq-abc","state":"done",)"
         R"("ack":{"status":"ok","kind":"ORDER","detail":null,"req_id":"abc","fields":{"TICKET":"7"},)"
         R"("records":[{"K":"V"}],"raw":"OK|ORDER|REQ_ID|abc|TICKET|7|REC|K|V"}})"},
        {event::Command{"x", "risk", "CLOSEALL|ALL|OPEN|0|0|0|x", "queued", std::nullopt},
         R"({"type":"command","id":"x","source":"risk","wire":"CLOSEALL|ALL|OPEN|0|0|0|x","state":"queued","ack":null})"},
        {event::Tick{"EURUSD", 1.5, std::nullopt, "12:00"},
         R"({"type":"tick","symbol":"EURUSD","bid":1.5,"ask":null,"time":"12:00"})"},
        {event::Unsolicited{bridge::Ack{true, "E", "why", std::nullopt, {}, {}, "ERR|E|why"}},
         R"({"type":"unsolicited","ack":{"status":"err","kind":"E","detail":"why","req_id":null,"fields":{},)"
         R"("records":[],"raw":"ERR|E|why"}})"},
        {event::Risk{"UNPROTECTED", "no stop"}, R"({"type":"risk","code":"UNPROTECTED","message":"no stop"})"},
    };
    for (const auto& [event, text] : cases) EXPECT_EQ(engine_event_json(event).dump(), text);
}

}  // namespace
}  // namespace vostrel::engine
