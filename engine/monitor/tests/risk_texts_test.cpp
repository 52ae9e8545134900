#include "engine/monitor/risk_texts.hpp"

#include <gtest/gtest.h>

#include "engine/monitor/protection_check.hpp"
#include "engine/monitor/tests/monitor_test_support.hpp"

namespace vostrel::engine {
namespace {

using testing::utc_ms;

std::string stored_record(std::string_view trigger, std::string_view phase, bool gave_up = false) {
    return nlohmann::json{{"account", "1001"},
                          {"trigger", trigger},
                          {"key", "daily:2026-12-15"},
                          {"reason", "r"},
                          {"phase", phase},
                          {"started_ms", 1},
                          {"updated_ms", 1},
                          {"attempts", 4},
                          {"next_ms", nullptr},
                          {"total", 2},
                          {"closed", 1},
                          {"remaining", nullptr},
                          {"last_error", nullptr},
                          {"gave_up", gave_up},
                          {"note", ""}}
        .dump();
}

class RiskTextsTest : public testing::MonitorTest {
protected:
    void SetUp() override {
        start_at(utc_ms(2026, 12, 15, 10));
        heartbeat();
    }

    void store_emergency(const std::string& state) {
        auto db = engine().trading_db.lock();
        ASSERT_TRUE(db->execute("INSERT OR REPLACE INTO emergency_close (account, phase, state, updated_at) "
                                "VALUES ('1001', 'closing', ?1, 1)",
                                state)
                        .has_value());
    }

    void unprotected_position(std::int64_t ticket) {
        ProtectionCheck check;
        check.account = "1001";
        check.ticket = ticket;
        check.side = "BUY";
        check.symbol = "EURUSD";
        check.state = CheckState::Unprotected;
        auto db = engine().trading_db.lock();
        ASSERT_TRUE(save_protection_check(*db, check, 1).has_value());
    }
};

TEST_F(RiskTextsTest, TheGateHoldsForAnUnfinishedEmergencyCloseFirst) {
    struct Row {
        std::string state;
        std::optional<std::string> sentence;
    };
    const std::string daily =
        "an emergency close (Daily loss limit) isn't verified flat yet; new orders wait until MetaTrader shows no "
        "open position or you acknowledge it";
    const std::string unprotected =
        "ticket #5 BUY EURUSD has no stop loss at the broker; add a stop, close it or acknowledge it on the Trade "
        "page before new orders";
    const std::vector<Row> rows{
        {stored_record("daily_loss", "closing"), daily},
        {stored_record("daily_loss", "partially_closed", true), daily},
        {stored_record("challenge", "requested"),
         "an emergency close (Challenge auto-flatten) isn't verified flat yet; new orders wait until MetaTrader "
         "shows no open position or you acknowledge it"},
        {stored_record("daily_loss", "verified_flat"), unprotected},
        {stored_record("daily_loss", "resolved"), unprotected},
    };
    unprotected_position(5);
    for (const auto& row : rows) {
        store_emergency(row.state);
        const auto gate = risk_gate_text(engine());
        ASSERT_TRUE(gate.has_value());
        EXPECT_EQ(gate->sentence, row.sentence);
        EXPECT_EQ(gate->code, row.sentence == unprotected ? "UNPROTECTED_POSITION" : "EMERGENCY_CLOSE_UNVERIFIED");
    }
}

TEST_F(RiskTextsTest, AnUnreadableEmergencyCloseKeepsTheGateClosed) {
    const std::vector<std::string> states{"{not json", R"({"phase":"closing"})", stored_record("daily_loss", "lost")};
    for (const auto& state : states) {
        store_emergency(state);
        const auto gate = risk_gate_text(engine());
        ASSERT_TRUE(gate.has_value()) << state;
        EXPECT_EQ(gate->code, "EMERGENCY_CLOSE_UNVERIFIED");
    }
    EXPECT_EQ(log_->find(log::Level::error, "vostrel_engine::engine", "can't be read").size(), 3u);
}

TEST_F(RiskTextsTest, NoCurrentAccountOrNothingHeldGivesNothing) {
    EXPECT_FALSE(risk_gate_text(engine()).has_value());
    EXPECT_FALSE(risk_state_text(engine(), cells_).has_value());
    *engine().last_heartbeat.lock() = std::nullopt;
    unprotected_position(5);
    EXPECT_FALSE(risk_gate_text(engine()).has_value());
}

TEST_F(RiskTextsTest, TheStateTextNamesTheFirstHoldInOrder) {
    store_emergency(stored_record("daily_loss", "closing"));
    engine().risk_limits.lock()->trading_halted = true;
    EXPECT_EQ(risk_state_text(engine(), cells_), "trading is halted");
    EXPECT_EQ(risk_gate_text(engine())->code, "EMERGENCY_CLOSE_UNVERIFIED");
    engine().risk_limits.lock()->trading_halted = false;

    {
        auto db = engine().trading_db.lock();
        ASSERT_TRUE(db->execute("INSERT INTO daily_state VALUES ('2026-12-15', '1001', 10000, 1)").has_value());
    }
    EXPECT_EQ(risk_state_text(engine(), cells_),
              "daily loss limit reached; new orders stop until the next trading day");
    wall_->set_ms(utc_ms(2026, 12, 16, 10));  // the next day starts clear

    {
        auto state = cells_.account_loss_state.lock();
        state->account = "1001";
        state->paused_until_ms = utc_ms(2026, 12, 16, 11);
    }
    EXPECT_EQ(risk_state_text(engine(), cells_), "paused after a run of losses");
    wall_->set_ms(utc_ms(2026, 12, 16, 11));
    EXPECT_EQ(risk_state_text(engine(), cells_),
              "an emergency close (Daily loss limit) isn't verified flat yet; new orders wait until MetaTrader shows "
              "no open position or you acknowledge it");

    cells_.account_loss_state.lock()->weekly_halted = true;
    EXPECT_EQ(risk_state_text(engine(), cells_), "weekly loss limit reached; new orders stop until next week");
    cells_.account_loss_state.lock()->max_loss_halted = true;
    EXPECT_EQ(risk_state_text(engine(), cells_),
              "maximum loss reached; acknowledge it under Risk limits to trade again");
}

}  // namespace
}  // namespace vostrel::engine
