// The risk control commands as a page calls them: new limits in force and
// stored without touching the halt switch, the halt switch on its own,
// refusals that change nothing, a failed save, and acknowledging a position
// left without a stop loss.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/risk_commands.hpp"
#include "app/tests/command_test_state.hpp"
#include "core/tests/child_process.hpp"

namespace vostrel::app {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using vostrel::testing::read_text;
using vostrel::testing::write_text;

constexpr std::int64_t kNowMs = 1'750'000'000'000;

class RiskCommands : public testing::CommandTest {
protected:
    void SetUp() override { start(folder_.path()); }

    // The engine on a fresh "trading.db", and the commands on settings saved in `data_dir`.
    void start(const fs::path& data_dir) {
        wall_->set_ms(kNowMs);
        monotonic_->set({});
        open_state(data_dir);
        register_risk_commands(dispatcher_, state_, loss_cells);
    }

    risk::RiskLimits in_engine() { return *state_->engine->risk_limits.lock(); }
    risk::RiskLimits in_settings() { return settings::lock_settings(state_->settings)->limits; }
    json in_file() { return json::parse(read_text(folder_.path() / "settings.json")).at("limits"); }
    bool file_exists() { return fs::exists(folder_.path() / "settings.json"); }

    std::shared_ptr<engine::LossCells> loss_cells = std::make_shared<engine::LossCells>();
};

TEST_F(RiskCommands, NewLimitsTakeEffectAndAreStoredButNeverSwitchTheHalt) {
    struct Row {
        std::string name;
        json limits;
        double max_lots;  // expected afterwards in engine, memory and file
        std::size_t sessions;
    };
    const std::vector<Row> rows{
        {"halt asked on, other keys default", {{"trading_halted", true}, {"max_lots", 2.5}}, 2.5, 0},
        {"unknown keys ignored", {{"colour", "red"}, {"max_lots", 0.5}}, 0.5, 0},
        {"empty object gives the defaults", json::object(), 1.0, 0},
        {"a session", {{"sessions", {{{"days", {1, 2}}, {"start", "22:00"}, {"end", "06:00"}}}}}, 1.0, 1},
    };
    for (const bool halted : {false, true}) {
        settings::lock_settings(state_->settings)->limits.trading_halted = halted;
        state_->engine->risk_limits.lock()->trading_halted = halted;
        for (const auto& row : rows) {
            ASSERT_EQ(call("set_risk_limits", {{"limits", row.limits}}), "null") << row.name;
            risk::RiskLimits expected;
            expected.trading_halted = halted;
            expected.max_lots = row.max_lots;
            if (row.sessions == 1) expected.sessions = {{{1, 2}, "22:00", "06:00"}};
            EXPECT_EQ(in_engine(), expected) << row.name;
            EXPECT_EQ(in_settings(), expected) << row.name;
            EXPECT_EQ(in_file().at("trading_halted"), halted) << row.name;
            EXPECT_EQ(in_file().at("max_lots"), row.max_lots) << row.name;
            EXPECT_EQ(in_file().at("sessions").size(), row.sessions) << row.name;
        }
    }
}

TEST_F(RiskCommands, RefusedLimitsChangeNothing) {
    ASSERT_EQ(call("set_risk_limits", {{"limits", {{"max_lots", 3.0}}}}), "null");
    const std::string saved = read_text(folder_.path() / "settings.json");
    const std::string unreadable_limits = "error: invalid args `limits` for command `set_risk_limits`: ";
    const std::string unreadable_halt = "error: invalid args `halted` for command `set_trading_halted`: ";
    struct Row {
        std::string name;
        std::string cmd;
        json args;
        std::string answer;  // the whole answer, or the start of the reader's texts
    };
    const std::vector<Row> rows{
        {"sizing risk 6", "set_risk_limits", {{"limits", {{"default_risk_pct", 6}}}},
         "error: the sizing risk must be 5% or less; the research supports 0.25-1%"},
        {"bad session day", "set_risk_limits",
         {{"limits", {{"sessions", {{{"days", {8}}, {"start", "09:00"}, {"end", "10:00"}}}}}}},
         "error: session 1: days must be 1 (Mon) to 7 (Sun)"},
        {"session without end", "set_risk_limits",
         {{"limits", {{"sessions", {{{"days", {1}}, {"start", "09:00"}}}}}}}, unreadable_limits},
        {"negative count", "set_risk_limits", {{"limits", {{"max_open_positions", -1}}}}, unreadable_limits},
        {"text for a number", "set_risk_limits", {{"limits", {{"max_lots", "2"}}}}, unreadable_limits},
        {"no limits", "set_risk_limits", json::object(), unreadable_limits},
        {"halt as text", "set_trading_halted", {{"halted", "yes"}}, unreadable_halt},
        {"halt missing", "set_trading_halted", json::object(), unreadable_halt},
    };
    for (const auto& row : rows) {
        const std::string answer = call(row.cmd, row.args);
        EXPECT_TRUE(answer.starts_with(row.answer)) << row.name << ": " << answer;
        EXPECT_EQ(in_engine().max_lots, 3.0) << row.name;
        EXPECT_EQ(in_settings(), in_engine()) << row.name;
        EXPECT_EQ(read_text(folder_.path() / "settings.json"), saved) << row.name;
    }
}

TEST_F(RiskCommands, TheHaltSwitchKeepsEveryOtherLimit) {
    ASSERT_EQ(call("set_risk_limits", {{"limits", {{"max_trades_per_day", 4}}}}), "null");
    for (const bool halted : {true, true, false}) {
        ASSERT_EQ(call("set_trading_halted", {{"halted", halted}}), "null");
        EXPECT_EQ(in_engine().trading_halted, halted);
        EXPECT_EQ(in_engine().max_trades_per_day, 4u);
        EXPECT_EQ(in_settings(), in_engine());
        EXPECT_EQ(in_file().at("trading_halted"), halted);
    }
}

// The loss halts are lifted, and the maximum loss acknowledged, through the engine's loss cells; the cells'
// own rules are the risk monitor's and tested there.
TEST_F(RiskCommands, LossHaltAndPauseAreLiftedForTheCurrentAccount) {
    const auto count = [this](std::string_view table) {
        auto db = state_->engine->trading_db.lock();
        auto n = db->query_one(std::string("SELECT COUNT(*) FROM ") + std::string(table),
                               [](const sql::Row& r) { return r.int64(0); });
        EXPECT_TRUE(n.has_value());
        return n && *n ? **n : -1;
    };
    for (const std::string cmd : {"clear_loss_halt", "clear_pause", "acknowledge_max_loss"}) {
        EXPECT_TRUE(call(cmd, json::object()).starts_with("error: ")) << cmd << ": without an account it is refused";
    }
    EXPECT_EQ(count("daily_state"), 0);
    EXPECT_EQ(count("account_state"), 0);

    *state_->engine->account_slot.lock() = "1001";
    *loss_cells->day_tracker.lock() = engine::DayTracker{10'000.0, 9'700.0, "2025-06-15", "1001", true, true};
    {
        auto account = loss_cells->account_loss_state.lock();
        account->account = "1001";
        account->paused_until_ms = kNowMs + 3'600'000;
        account->pause_reason = "3 losses in a row";
    }
    ASSERT_EQ(call("clear_loss_halt", json::object()), "null");
    EXPECT_EQ(*loss_cells->day_tracker.lock(),
              (engine::DayTracker{9'700.0, 9'700.0, "2025-06-15", "1001", false, false}));
    ASSERT_EQ(call("clear_pause", json::object()), "null");
    EXPECT_FALSE(loss_cells->account_loss_state.lock()->paused_until_ms.has_value());
    EXPECT_EQ(loss_cells->account_loss_state.lock()->pause_reason, "");
    {
        auto account = loss_cells->account_loss_state.lock();
        account->max_loss_halted = true;
        account->baseline_equity = 10'000.0;
        account->hwm_equity = 10'500.0;
        account->equity = 8'900.0;
    }
    ASSERT_EQ(call("acknowledge_max_loss", json::object()), "null");
    {
        const auto account = loss_cells->account_loss_state.lock();
        EXPECT_FALSE(account->max_loss_halted);
        EXPECT_EQ(account->baseline_equity, 8'900.0);
        EXPECT_EQ(account->hwm_equity, 8'900.0);
    }

    auto db = state_->engine->trading_db.lock();
    auto day = db->query_one("SELECT day || ' ' || account || ' ' || start_equity || ' ' || loss_halted FROM daily_state",
                             [](const sql::Row& r) { return r.text(0); });
    ASSERT_TRUE(day.has_value());
    EXPECT_EQ(day->value_or(""), "2025-06-15 1001 9700.0 0");
    auto pause = db->query_one("SELECT paused_until_ms IS NULL, pause_reason FROM account_state WHERE account = '1001'",
                               [](const sql::Row& r) { return std::to_string(r.int64(0)) + "/" + r.text(1); });
    ASSERT_TRUE(pause.has_value());
    EXPECT_EQ(pause->value_or(""), "1/");
}

// The file holds limits the engine refused at start, so it runs on the defaults.
TEST_F(RiskCommands, StoredInvalidLimitsBlockTheHaltSwitchUntilRepaired) {
    settings::lock_settings(state_->settings)->limits.default_risk_pct = 6;
    EXPECT_EQ(call("set_trading_halted", {{"halted", true}}),
              "error: the sizing risk must be 5% or less; the research supports 0.25-1%");
    EXPECT_EQ(in_engine(), risk::RiskLimits{});
    EXPECT_EQ(in_settings().default_risk_pct, 6);
    EXPECT_FALSE(in_settings().trading_halted);
    EXPECT_FALSE(file_exists());

    ASSERT_EQ(call("set_risk_limits", {{"limits", {{"default_risk_pct", 1}}}}), "null");
    ASSERT_EQ(call("set_trading_halted", {{"halted", true}}), "null");
    EXPECT_EQ(in_engine().default_risk_pct, 1);
    EXPECT_TRUE(in_engine().trading_halted);
    EXPECT_EQ(in_settings(), in_engine());
    EXPECT_EQ(in_file().at("default_risk_pct"), 1.0);
}

// The data folder sits below a plain file, so every save fails.
class RiskCommandsFailingSave : public RiskCommands {
protected:
    void SetUp() override {
        write_text(folder_.path() / "not-a-folder", "x");
        start(folder_.path() / "not-a-folder" / "data");
    }
};

TEST_F(RiskCommandsFailingSave, TheFileErrorIsTheAnswerAndTheNewLimitsHoldForThisRun) {
    EXPECT_EQ(call("set_risk_limits", {{"limits", {{"max_lots", 0.2}}}}), "error: Not a directory (os error 20)");
    EXPECT_EQ(in_engine().max_lots, 0.2);
    EXPECT_EQ(in_settings().max_lots, 0.2);
    EXPECT_EQ(call("set_trading_halted", {{"halted", true}}), "error: Not a directory (os error 20)");
    EXPECT_TRUE(in_engine().trading_halted);
    EXPECT_TRUE(in_settings().trading_halted);
    EXPECT_FALSE(file_exists());
}

class AcknowledgeUnprotected : public RiskCommands {
protected:
    void SetUp() override {
        RiskCommands::SetUp();
        auto db = state_->engine->trading_db.lock();
        const auto seeded = db->exec(R"sql(
INSERT INTO protection_checks (account, ticket, state, created_at, updated_at, repair_tries) VALUES
  ('1001', 11, 'unprotected', 5, 5, 2),
  ('1001', 12, 'pending', 6, 6, 0),
  ('1001', 13, 'acknowledged', 7, 7, 0),
  ('2002', 14, 'unprotected', 8, 8, 0);
)sql");
        ASSERT_TRUE(seeded.has_value());
    }

    void connect(std::string account) { *state_->engine->account_slot.lock() = std::move(account); }

    // (state, updated_at) of a row.
    std::string row(std::string_view account, std::int64_t ticket) {
        auto db = state_->engine->trading_db.lock();
        auto read = db->query_one(
            "SELECT state, updated_at FROM protection_checks WHERE account = ?1 AND ticket = ?2",
            [](const sql::Row& r) { return r.text(0) + "@" + std::to_string(r.int64(1)); }, std::string(account), ticket);
        EXPECT_TRUE(read.has_value());
        return read && *read ? **read : "none";
    }
};

TEST_F(AcknowledgeUnprotected, OnlyAnUnprotectedRowOfTheCurrentAccountMoves) {
    connect("1001");
    struct Row {
        std::int64_t ticket;
        std::string answer;
    };
    const std::vector<Row> rows{{12, "false"}, {13, "false"}, {14, "false"}, {99, "false"},
                                {11, "true"},  {11, "false"}};
    for (const auto& r : rows) {
        EXPECT_EQ(call("acknowledge_unprotected", {{"ticket", r.ticket}}), r.answer) << r.ticket;
    }
    EXPECT_EQ(row("1001", 11), "acknowledged@" + std::to_string(kNowMs));
    EXPECT_EQ(row("1001", 12), "pending@6");
    EXPECT_EQ(row("1001", 13), "acknowledged@7");
    EXPECT_EQ(row("2002", 14), "unprotected@8");
    EXPECT_EQ(log_->find(log::Level::warn, "risk"),
              std::vector<std::string>{"Ticket 11 without a stop loss acknowledged; new orders are allowed again"});
}

TEST_F(AcknowledgeUnprotected, UnreadableTicketsAndAnUnknownAccountChangeNothing) {
    EXPECT_EQ(call("acknowledge_unprotected", {{"ticket", 11}}),
              "error: no MetaTrader account is known yet; wait until the Expert Advisor has connected and try again");
    connect("1001");
    for (const json& bad : {json(11.5), json("11"), json(nullptr)}) {
        const std::string answer = call("acknowledge_unprotected", {{"ticket", bad}});
        EXPECT_TRUE(answer.starts_with("error: invalid args `ticket` for command `acknowledge_unprotected`: "))
            << answer;
    }
    EXPECT_EQ(row("1001", 11), "unprotected@5");
}

TEST_F(AcknowledgeUnprotected, AFailedWriteIsADatabaseErrorAndTheBlockStays) {
    connect("1001");
    {
        auto db = state_->engine->trading_db.lock();
        ASSERT_TRUE(db->exec("CREATE TRIGGER no_ack BEFORE UPDATE ON protection_checks "
                             "BEGIN SELECT RAISE(ABORT, 'disk said no'); END;")
                        .has_value());
    }
    EXPECT_EQ(call("acknowledge_unprotected", {{"ticket", 11}}), "error: database error: disk said no");
    EXPECT_EQ(row("1001", 11), "unprotected@5");
    EXPECT_TRUE(log_->find(log::Level::warn, "risk").empty());
}

}  // namespace
}  // namespace vostrel::app
