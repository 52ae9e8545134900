#include "engine/core/command_queue.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/core/tests/engine_test_support.hpp"

namespace vostrel::engine {
namespace {

using namespace std::chrono_literals;
using testing::EngineTest;
using testing::FakeEa;
using testing::kStartMs;

bridge::EaRequest buy(double lots = 0.1, std::uint32_t sl_points = 150) {
    return bridge::request::Order{bridge::Side::Buy, "EURUSD", lots, sl_points, 300, 0, std::nullopt};
}

const bridge::EaRequest kAccount = bridge::request::Account{};
const bridge::EaRequest kModify = bridge::request::Modify{5, 1.1, std::nullopt};

class EngineCoreQueue : public EngineTest {
protected:
    void SetUp() override {
        start();
        events_.emplace(engine().subscribe());
    }

    // The states of the "command" events sent so far for `id`.
    std::vector<std::string> command_states(const std::string& id) {
        std::vector<std::string> states;
        for (;;) {
            auto got = events_->try_recv();
            auto* event = std::get_if<EngineEvent>(&got);
            if (!event) return states;
            if (auto* command = std::get_if<event::Command>(event); command && command->id == id) {
                states.push_back(command->state);
            }
        }
    }

    // Queues, lets `act` run against the queued command, then waits for the outcome.
    template <class Act>
    EngineResult<bridge::Ack> queue_then(const bridge::EaRequest& request, Act act) {
        auto pending = enqueue_command(engine(), std::nullopt, request, "desk");
        EXPECT_TRUE(pending.has_value());
        if (!pending) return std::unexpected(pending.error());
        last_id_ = pending->id;
        act(pending->id);
        return await_outcome(engine(), std::move(*pending));
    }

    // Hands out the front command as the EA of account 1001 and returns its id.
    std::string take(const std::string& expected_id) {
        auto line = poll();
        EXPECT_TRUE(line.has_value());
        EXPECT_TRUE(line && line->starts_with("@" + expected_id + "|")) << line.value_or("(nothing)");
        return expected_id;
    }

    std::string last_id_;
    std::optional<BroadcastReceiver<EngineEvent>> events_;
};

TEST_F(EngineCoreQueue, RoundTripWithATerminalOnAnotherThread) {
    poll();  // the EA of 1001 is online and the engine bound to it
    std::vector<std::string> seen_wires;
    std::mutex seen_mutex;
    FakeEa ea(engine(), "1001", [&](const std::string& id, const std::string& wire) -> std::optional<std::string> {
        std::lock_guard lock(seen_mutex);
        seen_wires.push_back(wire);
        if (wire == "ACCOUNT") return "OK|ACCOUNT|REQ_ID|" + id + "|ACCOUNT|1001|EQUITY|1000";
        return "OK|ORDER|REQ_ID|" + id + "|TICKET|77|FILL_STATE|FILLED|LOTS|0.1|FILLED_LOTS|0.1|REMAINING_LOTS|0";
    });

    auto account = enqueue_and_wait(engine(), std::nullopt, kAccount, "risk");
    ASSERT_TRUE(account.has_value()) << account.error().text();
    EXPECT_EQ(account->kind, "ACCOUNT");
    EXPECT_EQ(account->fields.at("EQUITY"), "1000");

    auto order = enqueue_and_wait(engine(), "ord1", buy(), "desk");
    ASSERT_TRUE(order.has_value()) << order.error().text();
    auto r = row("ord1");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->state, "done");
    EXPECT_EQ(r->wire, "BUY|EURUSD|0.1|150|300|0|vq-ord1");
    EXPECT_EQ(r->ack, order->raw);
    EXPECT_TRUE(r->dispatched_at.has_value());
    EXPECT_EQ(r->fill_state, "filled");
    EXPECT_EQ(r->ticket, 77);
    EXPECT_EQ(r->filled_lots, 0.1);
    EXPECT_EQ(r->remaining_lots, 0.0);
    EXPECT_EQ(command_states("ord1"), (std::vector<std::string>{"queued", "done"}));
    std::lock_guard lock(seen_mutex);
    EXPECT_EQ(seen_wires.size(), 2U);
}

TEST_F(EngineCoreQueue, AQueryNobodyTakesExpiresAtThirtySecondsAndLeavesNoRow) {
    auto outcome = queue_then(kAccount, [&](const std::string&) { advance(30s); });
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().text(), "command expired before the EA picked it up");
    EXPECT_EQ(row(last_id_), std::nullopt);
    EXPECT_TRUE(command_states(last_id_).empty());
    EXPECT_TRUE(engine().command_queue.inner.lock()->entries.empty());
}

TEST_F(EngineCoreQueue, ATradingCommandIsNotSentAfterTenSecondsAndExpiresAtThirty) {
    auto outcome = queue_then(kModify, [&](const std::string&) {
        advance(10001ms);
        EXPECT_EQ(poll(), std::nullopt);
        advance(19999ms);
    });
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().kind(), EngineError::Kind::Expired);
    auto r = row(last_id_);
    EXPECT_EQ(r->state, "expired");
    EXPECT_EQ(r->ack, std::nullopt);
    EXPECT_EQ(r->completed_at, kStartMs + 30'000);
    EXPECT_EQ(command_states(last_id_), (std::vector<std::string>{"queued", "expired"}));
    EXPECT_EQ(log_->find(log::Level::warn, "orders",
                         "MODIFY|5|1.1|-1 (desk) expired: the EA did not pick it up within 10 s (is MetaTrader "
                         "connected?)")
                  .size(),
              1U);
}

TEST_F(EngineCoreQueue, TakenWithoutAReplyEndsUnknownWithTheOrderComment) {
    auto outcome = queue_then(buy(), [&](const std::string& id) {
        take(id);
        advance(30s);
    });
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().text(),
              "EA received the command but no ACK arrived; check positions (comment vq-" + last_id_ + ")");
    EXPECT_EQ(row(last_id_)->state, "unknown");
    EXPECT_EQ(command_states(last_id_), (std::vector<std::string>{"queued", "unknown"}));
    EXPECT_EQ(log_->find(log::Level::error, "orders",
                         "the EA took the order but no reply arrived. Check MetaTrader for an order with comment vq-" +
                             last_id_ + ".")
                  .size(),
              1U);
}

TEST_F(EngineCoreQueue, RepliesEndInTheirStateAndAreReturnedAsReplies) {
    struct Case {
        std::string name;
        bridge::EaRequest request;
        std::string reply_tail;  // after "REQ_ID|<id>|"
        bool is_err;
        std::string state;
        std::optional<std::string> fill_state;
    };
    const std::vector<Case> cases = {
        {"err", buy(), "", true, "rejected", std::nullopt},
        {"placed", buy(), "TICKET|9|FILL_STATE|PLACED|LOTS|0.1", false, "placed", "placed"},
        {"partial", buy(1.0), "TICKET|9|FILL_STATE|PARTIAL|LOTS|1|FILLED_LOTS|0.4", false, "done", "partial"},
        {"no fill words", buy(), "TICKET|9", false, "done", "reported"},
        {"stop change", kModify, "TICKET|5", false, "done", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto outcome = queue_then(c.request, [&](const std::string& id) {
            take(id);
            const std::string line = c.is_err ? "ERR|OFF_QUOTES|no prices|REQ_ID|" + id
                                              : "OK|ORDER|REQ_ID|" + id + "|" + c.reply_tail;
            accept_reply(engine(), line);
        });
        ASSERT_TRUE(outcome.has_value()) << outcome.error().text();
        EXPECT_EQ(outcome->is_err, c.is_err);
        auto r = row(last_id_);
        EXPECT_EQ(r->state, c.state);
        EXPECT_EQ(r->ack, outcome->raw);
        EXPECT_EQ(r->fill_state, c.fill_state);
        EXPECT_EQ(command_states(last_id_), (std::vector<std::string>{"queued", c.state}));
    }
    EXPECT_EQ(log_->find(log::Level::warn, "orders", "MetaTrader rejected BUY|EURUSD|0.1|150|300|0|vq-").size(), 1U);
    EXPECT_EQ(log_->find(log::Level::warn, "orders", "but hasn't filled it yet").size(), 1U);
    EXPECT_EQ(log_->find(log::Level::warn, "orders", "(desk): filled 0.4 of 1 lots; the rest is not sent again").size(),
              1U);
}

TEST_F(EngineCoreQueue, AReplyThatArrivesAsTheDeadlinePassesIsStillTaken) {
    auto outcome = queue_then(buy(), [&](const std::string& id) {
        take(id);
        advance(30s);  // the deadline has passed, but the waiter has not looked yet
        accept_reply(engine(), "OK|ORDER|REQ_ID|" + id + "|TICKET|3|FILL_STATE|FILLED");
    });
    ASSERT_TRUE(outcome.has_value()) << outcome.error().text();
    EXPECT_EQ(row(last_id_)->state, "done");
    EXPECT_TRUE(log_->find(log::Level::warn, "vostrel_engine::engine", "late ACK").empty());
}

TEST_F(EngineCoreQueue, AReplyAfterTheWaiterGaveUpIsRecordedLate) {
    auto outcome = queue_then(buy(), [&](const std::string& id) {
        take(id);
        advance(30s);
    });
    ASSERT_FALSE(outcome.has_value());
    accept_reply(engine(), "OK|ORDER|REQ_ID|" + last_id_ + "|TICKET|3|FILL_STATE|FILLED");
    EXPECT_EQ(row(last_id_)->state, "done_late");
    EXPECT_EQ(row(last_id_)->ticket, 3);
    EXPECT_EQ(command_states(last_id_), (std::vector<std::string>{"queued", "unknown", "done_late"}));
}

TEST_F(EngineCoreQueue, NoReplyAndAnUnwritableOutcomeStillTellsTheCallerToCheckMetaTrader) {
    auto outcome = queue_then(buy(), [&](const std::string& id) {
        take(id);
        exec("CREATE TRIGGER refuse_unknown BEFORE UPDATE ON commands WHEN NEW.state = 'unknown' "
             "BEGIN SELECT RAISE(ABORT, 'the disk said no'); END;");
        advance(30s);
    });
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().kind(), EngineError::Kind::NoAck);
    EXPECT_EQ(outcome.error().detail(), last_id_);
    EXPECT_EQ(command_states(last_id_), (std::vector<std::string>{"queued", "unknown"}));
    EXPECT_EQ(log_->find(log::Level::error, "orders", "the order log couldn't record it (database error: the disk said "
                                                      "no). Check MetaTrader for an order with comment vq-")
                  .size(),
              1U);
}

TEST_F(EngineCoreQueue, AReplyToAWaitingCallerStillReachesItWhenTheOutcomeCannotBeWritten) {
    auto outcome = queue_then(buy(), [&](const std::string& id) {
        take(id);
        exec("CREATE TRIGGER refuse_done BEFORE UPDATE ON commands WHEN NEW.state = 'done' "
             "BEGIN SELECT RAISE(ABORT, 'the disk said no'); END;");
        accept_reply(engine(), "OK|ORDER|REQ_ID|" + id);
    });
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(command_states(last_id_), (std::vector<std::string>{"queued", "done"}));
    EXPECT_EQ(log_->find(log::Level::error, "orders", "MetaTrader answered (done) but the order log couldn't record it "
                                                      "(database error: the disk said no)")
                  .size(),
              1U);
}

TEST_F(EngineCoreQueue, AnUnwritableRowQueuesNothing) {
    exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON commands BEGIN SELECT RAISE(ABORT, 'full'); END;");
    auto outcome = enqueue_and_wait(engine(), std::nullopt, buy(), "desk");
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().text(), "database error: full");
    auto inner = engine().command_queue.inner.lock();
    EXPECT_TRUE(inner->pending_ids.empty());
    EXPECT_TRUE(inner->entries.empty());
}

TEST_F(EngineCoreQueue, ACommandForTheOldAccountIsNeverSentToTheNewOne) {
    set_heartbeat_account(engine(), "1001");
    for (const auto* request : {&kModify, &kAccount}) {
        auto outcome = queue_then(*request, [&](const std::string&) {
            set_heartbeat_account(engine(), "2002");
            EXPECT_EQ(poll("2002"), std::nullopt);
        });
        ASSERT_FALSE(outcome.has_value());
        EXPECT_EQ(outcome.error().text(),
                  "ACCOUNT_CHANGED: the MetaTrader account changed before the EA picked the command up, so it was not "
                  "sent");
        set_heartbeat_account(engine(), "1001");
    }
    // Only the trading command has a row.
    auto rows = engine().trading_db.lock()->query_one(
        "SELECT COUNT(*), MIN(state), MIN(ack) FROM commands",
        [](const sql::Row& r) { return std::make_tuple(r.int64(0), r.text(1), r.text(2)); });
    ASSERT_TRUE(rows && *rows);
    EXPECT_EQ(**rows, std::make_tuple(std::int64_t{1}, std::string("expired"),
                                      std::string("ACCOUNT_CHANGED: another MetaTrader account was connected before "
                                                  "the EA picked it up; never sent to either account")));
}

TEST_F(EngineCoreQueue, OrdersCarryTheirEstimateAndApproval) {
    in_flight::Estimate estimate;
    estimate.account = "1001";
    estimate.risk = 12.5;
    estimate.point = 0.00001;
    estimate.at_ms = 5;
    engine().in_flight_estimates.lock()->emplace("ord2", estimate);
    auto pending = enqueue_command(engine(), "ord2", buy(), "desk", Approval::StrategyApproved);
    ASSERT_TRUE(pending.has_value());
    auto stored = engine().trading_db.lock()->query_one(
        "SELECT in_flight_est, stop_repair FROM commands WHERE id = 'ord2'",
        [](const sql::Row& r) { return std::make_pair(r.text(0), r.int64(1)); });
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->first, R"({"v":1,"account":"1001","risk":12.5,"margin":null,"notional":null,"base":"",)"
                                R"("profit":"","margin_ccy":"","calc":"","cap":null,"at_ms":5,"point":0.00001})");
    EXPECT_EQ(in_flight::read_estimate((*stored)->first), estimate);
    EXPECT_EQ((*stored)->second, 2);
}

TEST_F(EngineCoreQueue, ABlockedOrderIsStoredCompletedAtOnce) {
    const EngineError error =
        record_blocked(engine(), buy(), "desk", Refusal{"DAILY_LOSS_LIMIT", "daily loss limit reached"}, "blk");
    EXPECT_EQ(error.text(), "blocked by risk manager: DAILY_LOSS_LIMIT: daily loss limit reached");
    auto r = row("blk");
    EXPECT_EQ(r->state, "blocked");
    EXPECT_EQ(r->completed_at, r->created_at);
    EXPECT_EQ(r->ack, "DAILY_LOSS_LIMIT: daily loss limit reached");
    EXPECT_EQ(command_states("blk"), (std::vector<std::string>{"blocked"}));
    EXPECT_EQ(log_->find(log::Level::warn, "risk",
                         "Order blocked by the risk manager (desk): BUY|EURUSD|0.1|150|300|0|vq-blk \u2014 "
                         "DAILY_LOSS_LIMIT: daily loss limit reached")
                  .size(),
              1U);
    EXPECT_EQ(poll(), std::nullopt);
}

TEST_F(EngineCoreQueue, AStopRequestAbandonsTheWaitButNotTheCommand) {
    std::stop_source stop;
    auto pending = enqueue_command(engine(), std::nullopt, buy(), "desk");
    ASSERT_TRUE(pending.has_value());
    const std::string id = pending->id;
    stop.request_stop();
    auto outcome = await_outcome(engine(), std::move(*pending), stop.get_token());
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().kind(), EngineError::Kind::Abandoned);
    take(id);
    accept_reply(engine(), "OK|ORDER|REQ_ID|" + id);
    EXPECT_EQ(row(id)->state, "done_late");
}

TEST_F(EngineCoreQueue, EndingTheWaitsAbandonsEveryWaitButNoCommand) {
    auto waiting = std::async(std::launch::async,
                              [&] { return enqueue_and_wait(engine(), std::nullopt, buy(), "desk"); });
    while (engine().command_queue.inner.lock()->entries.empty()) std::this_thread::yield();
    engine().end_waits();
    auto outcome = waiting.get();
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().kind(), EngineError::Kind::Abandoned);
    // Later waits give up at once as well; the commands stay queued for the terminal.
    auto later = enqueue_and_wait(engine(), std::nullopt, kAccount, "risk");
    ASSERT_FALSE(later.has_value());
    EXPECT_EQ(later.error().kind(), EngineError::Kind::Abandoned);
    EXPECT_EQ(engine().command_queue.inner.lock()->entries.size(), 2U);
}

TEST_F(EngineCoreQueue, AWaitingCallerNoticesTheDeadlineOnAMovedClock) {
    auto waiting = std::async(std::launch::async,
                              [&] { return enqueue_and_wait(engine(), std::nullopt, kAccount, "risk"); });
    while (engine().command_queue.inner.lock()->entries.empty()) std::this_thread::yield();
    advance(30s);
    auto outcome = waiting.get();
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error().kind(), EngineError::Kind::Expired);
}

}  // namespace
}  // namespace vostrel::engine
