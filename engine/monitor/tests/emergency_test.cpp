#include "engine/monitor/emergency.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/monitor/loss_tracking.hpp"
#include "engine/monitor/risk_texts.hpp"
#include "engine/monitor/tests/monitor_test_support.hpp"

namespace vostrel::engine {
namespace {

using testing::utc_ms;

Emergency full_record() {
    Emergency record;
    record.account = "1001";
    record.trigger = EmergencyTrigger::Challenge;
    record.key = "challenge:2026-12-15";
    record.reason = "today's loss 400.00 reached 80% of the challenge's 500.00 daily limit";
    record.phase = EmergencyPhase::PartiallyClosed;
    record.started_ms = 10;
    record.updated_ms = 20;
    record.attempts = 4;
    record.next_ms = 30;
    record.total = 3;
    record.closed = 1;
    record.remaining = std::vector<OpenPosition>{{7, "EURUSD", "BUY", 0.5}, {8, "", "SELL", 0}};
    record.last_error = "refused";
    record.gave_up = true;
    record.note = "n";
    return record;
}

TEST(EmergencyRecordTest, RoundTripsWithTheKeysInOrder) {
    const Emergency record = full_record();
    const std::string json = emergency_json(record);
    EXPECT_EQ(emergency_from_json(json), record);
    std::vector<std::string> keys;
    const auto parsed = nlohmann::ordered_json::parse(json);
    for (const auto& [key, value] : parsed.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"account", "trigger", "key", "reason", "phase", "started_ms",
                                              "updated_ms", "attempts", "next_ms", "total", "closed", "remaining",
                                              "last_error", "gave_up", "note"}));
}

TEST(EmergencyRecordTest, OptionalKeysMayBeMissingButNoOthers) {
    struct Row {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        bool reads;
    };
    const std::vector<Row> rows{
        {"optional keys missing, an extra key",
         [](nlohmann::json& j) {
             for (const char* key : {"next_ms", "total", "remaining", "last_error"}) j.erase(key);
             j["extra"] = 1;
         },
         true},
        {"no note", [](nlohmann::json& j) { j.erase("note"); }, false},
        {"unknown phase", [](nlohmann::json& j) { j["phase"] = "lost"; }, false},
        {"unknown trigger", [](nlohmann::json& j) { j["trigger"] = "weekly"; }, false},
        {"negative count", [](nlohmann::json& j) { j["attempts"] = -1; }, false},
        {"text flag", [](nlohmann::json& j) { j["gave_up"] = "yes"; }, false},
    };
    for (const auto& row : rows) {
        auto json = nlohmann::json::parse(emergency_json(full_record()));
        row.change(json);
        EXPECT_EQ(emergency_from_json(json.dump()).has_value(), row.reads) << row.name;
    }
}

class EmergencyTest : public testing::MonitorTest {
protected:
    void SetUp() override {
        start_at(utc_ms(2026, 12, 15, 10));
        heartbeat();
    }

    void store(const Emergency& record) {
        auto db = engine().trading_db.lock();
        ASSERT_TRUE(write_emergency_row(*db, record, 1).has_value());
    }

    std::optional<Emergency> stored() {
        auto db = engine().trading_db.lock();
        auto read = load_emergency(*db, "1001");
        EXPECT_TRUE(read.has_value());
        return read ? *read : std::nullopt;
    }
};

TEST_F(EmergencyTest, StartingWhileOneRunsChangesNothing) {
    store(full_record());
    EXPECT_FALSE(start_flatten(engine(), "1001", EmergencyTrigger::DailyLoss, "daily:2026-12-15", "r").has_value());
    EXPECT_EQ(stored(), full_record());
    EXPECT_TRUE(risk_events().empty());
    EXPECT_EQ(log_->find(log::Level::warn, "vostrel_engine::engine",
                         "Daily loss limit: an emergency close is already running on this account; it carries on")
                  .size(),
              1u);
}

TEST_F(EmergencyTest, AFinishedOrUnreadableCloseIsReplacedByANewOne) {
    for (const auto phase : {EmergencyPhase::VerifiedFlat, EmergencyPhase::Resolved}) {
        Emergency finished = full_record();
        finished.phase = phase;
        store(finished);
        const auto started = start_flatten(engine(), "1001", EmergencyTrigger::DailyLoss, "daily:2026-12-15",
                                           "today's loss reached the 3% daily limit");
        ASSERT_TRUE(started.has_value());
        EXPECT_EQ(stored(), started);
        EXPECT_EQ(started->phase, EmergencyPhase::Requested);
        EXPECT_EQ(started->note, "Closing every open position now.");
        const auto events = risk_events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].code, "FLATTEN");
        EXPECT_EQ(events[0].message,
                  "Daily loss limit: today's loss reached the 3% daily limit; closing every open position now.");
    }
    exec("UPDATE emergency_close SET state = '{'");
    EXPECT_TRUE(start_flatten(engine(), "1001", EmergencyTrigger::Challenge, "challenge:2026-12-15", "r").has_value());
    EXPECT_EQ(risk_events().at(0).code, "CHALLENGE_FLATTEN");
}

TEST_F(EmergencyTest, AcknowledgingResolvesTheActiveCloseAndOpensTheGate) {
    struct Row {
        std::optional<std::vector<OpenPosition>> remaining;
        std::string note;
        std::string logged;
    };
    const std::vector<Row> rows{
        {std::vector<OpenPosition>{{1, "A", "BUY", 1}, {2, "B", "SELL", 1}},
         "You acknowledged it with 2 positions still open.", "with 2 position(s) still open"},
        {std::nullopt, "You acknowledged it with 0 positions still open.", "with 0 position(s) still open"},
    };
    for (const auto& row : rows) {
        Emergency active = full_record();
        active.remaining = row.remaining;
        store(active);
        ASSERT_EQ(risk_gate_text(engine())->code, "EMERGENCY_CLOSE_UNVERIFIED");
        ASSERT_EQ(acknowledge_emergency(engine()), true);
        const auto after = stored();
        EXPECT_EQ(after->phase, EmergencyPhase::Resolved);
        EXPECT_EQ(after->note, row.note);
        EXPECT_FALSE(after->next_ms.has_value());
        EXPECT_FALSE(risk_gate_text(engine()).has_value());
        EXPECT_EQ(log_->find(log::Level::warn, "vostrel_engine::engine", row.logged).size(), 1u);
    }
    EXPECT_EQ(acknowledge_emergency(engine()), false);  // nothing active any more
}

TEST_F(EmergencyTest, AnUnreadableCloseHoldsTheGateUntilAcknowledged) {
    store(full_record());
    exec("UPDATE emergency_close SET state = '{\"phase\":\"closing\"}'");
    EXPECT_FALSE(emergency_close_state(engine()).has_value());
    ASSERT_TRUE(risk_gate_text(engine()).has_value());
    ASSERT_EQ(acknowledge_emergency(engine()), true);
    EXPECT_EQ(stored()->phase, EmergencyPhase::Resolved);
    EXPECT_FALSE(risk_gate_text(engine()).has_value());
}

TEST_F(EmergencyTest, TheDayTrackerKnowsTheDaysFlattenWasStarted) {
    struct Row {
        std::string key;
        bool started;
    };
    for (const auto& row :
         std::vector<Row>{{"daily:2026-12-15", true}, {"daily:2026-12-14", false}, {"challenge:2026-12-15", false}}) {
        Emergency record = full_record();
        record.key = row.key;
        store(record);
        LossCells fresh;
        observe_account_reply(engine(), fresh, testing::account_reply("10000"));
        EXPECT_EQ(fresh.day_tracker.lock()->flatten_requested, row.started) << row.key;
    }
}

}  // namespace
}  // namespace vostrel::engine
