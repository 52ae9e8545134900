// The off-quotes pause: which rejections count, the five-minute window, and
// the ten-minute pause that the third one puts in force.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/tests/engine_test_support.hpp"
#include "engine/risk/off_quotes_pause.hpp"

namespace vostrel::risk {
namespace {

using namespace std::chrono_literals;
using engine::testing::kStartMs;

bridge::Ack reply(std::string kind, std::optional<std::string> detail = std::nullopt) {
    bridge::Ack ack;
    ack.is_err = true;
    ack.kind = std::move(kind);
    ack.detail = std::move(detail);
    return ack;
}

engine::EngineEvent rejected(std::optional<bridge::Ack> ack = reply("REQUOTE"), std::string state = "rejected") {
    return engine::event::Command{"id", "manual", "BUY|EURUSD|0.1|0|0|0", std::move(state), std::move(ack)};
}

TEST(RequoteRejection, KindWordsOrAWholeCodeInTheDetail) {
    struct Row {
        bridge::Ack ack;
        bool counts;
    };
    const std::vector<Row> rows{
        {reply("OFF_QUOTES"), true},
        {reply("trade_requote"), true},
        {reply("PRICE_CHANGED"), true},
        {reply("TRADE_TIMEOUT"), true},
        {reply("NO_MONEY"), false},
        {reply("E", "error 136 off quotes"), true},
        {reply("E", "138"), true},
        {reply("E", "code=135;"), true},
        {reply("E", "err128"), true},
        {reply("E", "1360"), false},
        {reply("E", "2136"), false},
        {reply("E", "13.6"), false},
        {reply("E"), false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(is_requote_rejection(row.ack), row.counts) << row.ack.kind << " " << row.ack.detail.value_or("");
    }
}

TEST(RejectionCount, TheThirdWithinFiveMinutesTriggersAndStartsAgain) {
    struct Row {
        std::vector<std::int64_t> seconds;
        std::vector<bool> triggers;
    };
    const std::vector<Row> rows{
        {{0, 100, 299}, {false, false, true}},
        {{0, 100, 300}, {false, false, true}},
        {{0, 100, 301, 350}, {false, false, false, true}},
        {{0, 1, 2, 3, 4, 5}, {false, false, true, false, false, true}},
    };
    for (const auto& row : rows) {
        RejectionCount count;
        std::vector<bool> triggers;
        for (const auto s : row.seconds) triggers.push_back(count.third_within_window(kStartMs + s * 1000));
        EXPECT_EQ(triggers, row.triggers) << row.seconds.back();
    }
}

class OffQuotesPause : public engine::testing::EngineTest {
protected:
    void SetUp() override {
        start();
        *engine().account_slot.lock() = "1001";
    }

    std::optional<std::int64_t> paused_until() { return engine().loss.account_loss_state.lock()->paused_until_ms; }
};

TEST_F(OffQuotesPause, OnlyRejectedCommandsWithARequoteReplyCount) {
    RejectionCount count;
    const std::vector<engine::EngineEvent> ignored{
        rejected(reply("REQUOTE"), "rejected_late"),
        rejected(std::nullopt),
        rejected(reply("NO_MONEY")),
        rejected(reply("REQUOTE"), "done"),
        engine::event::Risk{"REQUOTE", "rejected"},
        engine::event::Unsolicited{reply("REQUOTE")},
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& event : ignored) observe_for_off_quotes(engine(), count, event);
    }
    EXPECT_EQ(paused_until(), std::nullopt);
    observe_for_off_quotes(engine(), count, rejected());
    observe_for_off_quotes(engine(), count, rejected());
    EXPECT_EQ(paused_until(), std::nullopt);
}

TEST_F(OffQuotesPause, TheThirdPausesTenMinutesFromItReplacingAPauseInForce) {
    auto events = engine().subscribe();
    {
        auto state = engine().loss.account_loss_state.lock();
        state->account = "1001";
        state->paused_until_ms = kStartMs + 3'600'000;
        state->pause_reason = "3 losses in a row";
    }
    RejectionCount count;
    observe_for_off_quotes(engine(), count, rejected(reply("OFF_QUOTES")));
    advance(100s);
    observe_for_off_quotes(engine(), count, rejected(reply("E", "136")));
    advance(199s);
    observe_for_off_quotes(engine(), count, rejected(reply("PRICE_CHANGED")));

    const std::int64_t until = kStartMs + 299'000 + 600'000;
    EXPECT_EQ(paused_until(), until);
    EXPECT_EQ(engine().loss.account_loss_state.lock()->pause_reason,
              "repeated off-quotes rejections (no price from the broker)");
    {
        auto db = engine().trading_db.lock();
        auto stored = db->query_one("SELECT paused_until_ms FROM account_state WHERE account = '1001'",
                                    [](const sql::Row& r) { return r.int64(0); });
        ASSERT_TRUE(stored && *stored);
        EXPECT_EQ(**stored, until);
    }
    bool announced = false;
    for (auto received = events.try_recv(); std::holds_alternative<engine::EngineEvent>(received);
         received = events.try_recv()) {
        if (const auto* risk = std::get_if<engine::event::Risk>(&std::get<engine::EngineEvent>(received))) {
            announced = risk->code == "LOSS_STREAK_PAUSE" &&
                        risk->message.starts_with("Paused after repeated off-quotes rejections");
        }
    }
    EXPECT_TRUE(announced);
}

TEST_F(OffQuotesPause, AFailedPauseIsLoggedAndTheCountStartsAgain) {
    *engine().account_slot.lock() = std::nullopt;
    RejectionCount count;
    for (int i = 0; i < 3; ++i) observe_for_off_quotes(engine(), count, rejected());
    EXPECT_EQ(log_->find(log::Level::warn, "risk", "could not pause after off-quotes rejections: ").size(), 1u);
    EXPECT_FALSE(count.third_within_window(kStartMs));
}

}  // namespace
}  // namespace vostrel::risk
