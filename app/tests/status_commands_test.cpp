// The status, bridge key and order-log commands as a page calls them: the
// status before and after the Expert Advisor's contact, the bridge address
// and port forwarding, the loss, emergency and stop-check members; ordering and
// limits of the newest commands, which commands need review, a review that
// changes a row once, and a database failure that answers with an error.

#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/status_commands.hpp"
#include "app/tests/command_test_state.hpp"
#include "engine/monitor/emergency.hpp"
#include "engine/monitor/protection_check.hpp"

namespace vostrel::app {
namespace {

using nlohmann::json;

class StatusCommands : public testing::CommandTest {
protected:
    void SetUp() override {
        auto loaded = settings::default_settings();
        loaded.api_key = "k3y-from-settings";
        open_state(std::move(loaded));
        register_status_commands(dispatcher_, state_);
    }

    std::vector<std::string> ids(const std::string& answer) {
        std::vector<std::string> found;
        for (const auto& row : json::parse(answer)) found.push_back(row.at("id"));
        return found;
    }

    void add(std::string_view id, std::string_view state, std::int64_t created_at, std::string_view wire = "BUY|EURUSD|0.1",
             std::string_view ack_sql = "NULL", std::string_view reviewed_sql = "NULL") {
        exec(fmt::format("INSERT INTO commands (id, source, wire, state, created_at, ack, reviewed_at) "
                         "VALUES ('{}', 'manual', '{}', '{}', {}, {}, {})",
                         id, wire, state, created_at, ack_sql, reviewed_sql));
    }

    std::optional<std::int64_t> reviewed_at(const std::string& id) {
        auto db = engine().trading_db.lock();
        auto read = db->query_one("SELECT reviewed_at FROM commands WHERE id = ?1",
                                  [](const sql::Row& row) { return row.optional_int64(0); }, id);
        EXPECT_TRUE(read.has_value());
        return read && *read ? **read : std::nullopt;
    }
};

TEST_F(StatusCommands, BridgeKeyIsTheSettingsKey) {
    EXPECT_EQ(call("get_bridge_key"), R"("k3y-from-settings")");
    settings::lock_settings(state_->settings)->api_key = "";
    EXPECT_EQ(call("get_bridge_key"), R"("")");
}

TEST_F(StatusCommands, StatusBeforeAnyContactShowsNoLinkAndNoRecords) {
    const json status = json::parse(call("get_status"));
    EXPECT_EQ(status["ea_online"], false);
    EXPECT_EQ(status["last_seen_ms_ago"], nullptr);
    EXPECT_EQ(status["account"], nullptr);
    EXPECT_EQ(status["queued"], 0);
    EXPECT_EQ(status["ea_instances"], json::array());
    EXPECT_EQ(status["account_locked"], nullptr);
    EXPECT_EQ(status["other_accounts"], json::array());
    EXPECT_EQ(status["ea_refused"], nullptr);
    EXPECT_EQ(status["challenge"], nullptr);
    EXPECT_EQ(status["emergency"], nullptr);
    EXPECT_EQ(status["protection"], json::array());
    EXPECT_EQ(status["ea_base_url"], "http://bridge.vostrel.internal");
    EXPECT_EQ(status["magic"], settings::default_magic);
    EXPECT_EQ(status["bridge_error"], nullptr);
    EXPECT_EQ(status["bridge_port"], 80);
    EXPECT_EQ(status["listen_port"], 0);
    EXPECT_EQ(status["forward_needed"], false);
    EXPECT_EQ(status["bundled_ea_version"], "3.05");
    EXPECT_EQ(status["limits"].size(), 25u);
    EXPECT_EQ(status["day"]["trades_today"], 0);
    EXPECT_EQ(status["day"].size(), 5u);
    EXPECT_EQ(status["risk"].size(), 15u);
    EXPECT_EQ(status.size(), 21u);
}

TEST_F(StatusCommands, BaseAddressAndForwardingFollowTheBridgePorts) {
    struct Row {
        std::uint16_t setting, bound;
        std::string url;
        bool forward;
    };
    const std::vector<Row> rows{
        {80, 0, "http://bridge.example", false},
        {80, 8080, "http://bridge.example", true},
        {8080, 8080, "http://bridge.example:8080", false},
        {8080, 0, "http://bridge.example:8080", false},
        {81, 80, "http://bridge.example:81", true},
    };
    for (const auto& row : rows) {
        {
            auto locked = settings::lock_settings(state_->settings);
            locked->bridge_host = "bridge.example";
            locked->bridge_port = row.setting;
        }
        state_->bound_port->store(row.bound);
        const json status = json::parse(call("get_status"));
        EXPECT_EQ(status["ea_base_url"], row.url) << row.setting;
        EXPECT_EQ(status["bridge_port"], row.setting);
        EXPECT_EQ(status["listen_port"], row.bound);
        EXPECT_EQ(status["forward_needed"], row.forward) << row.setting << " bound " << row.bound;
    }
}

TEST_F(StatusCommands, StatusShowsTheLinkLossStateAndTheAccountsRecords) {
    ASSERT_EQ(poll("1001", "EURUSD-H1"), std::nullopt);
    advance(std::chrono::milliseconds(250));
    *state_->bridge_error->lock() = "port in use";
    {
        auto risk = state_->loss->account_loss_state.lock();
        risk->account = "1001";
        risk->baseline_equity = 10000.0;
        risk->equity = std::numeric_limits<double>::quiet_NaN();
        risk->paused_until_ms = 42;
        risk->pause_reason = "3 losses in a row";
    }
    engine::Emergency record;
    record.account = "1001";
    record.key = "daily:2023-11-14";
    record.reason = "Daily loss limit";
    record.phase = engine::EmergencyPhase::Closing;
    record.started_ms = 5;
    record.updated_ms = 6;
    record.remaining = std::vector<engine::OpenPosition>{{77, "EURUSD", "BUY", 0.5}};
    engine::ProtectionCheck check;
    check.account = "1001";
    check.ticket = 77;
    check.symbol = "EURUSD";
    check.side = "BUY";
    check.state = engine::CheckState::Unprotected;
    check.source = "manual";
    {
        auto db = engine().trading_db.lock();
        ASSERT_TRUE(engine::write_emergency_row(*db, record, 7).has_value());
        ASSERT_TRUE(engine::save_protection_check(*db, check, 7).has_value());
    }

    const json status = json::parse(call("get_status"));
    EXPECT_EQ(status["ea_online"], true);
    EXPECT_EQ(status["last_seen_ms_ago"], 250);
    EXPECT_EQ(status["account"], "1001");
    EXPECT_EQ(status["ea_instances"], json::parse(R"([{"chart":"EURUSD-H1","version":"3.10","seen_ms_ago":250,
        "account":"1001","platform":"MT5","active":true}])"));
    EXPECT_EQ(status["bridge_error"], "port in use");

    const json& risk = status["risk"];
    EXPECT_EQ(risk["account"], "1001");
    EXPECT_EQ(risk["baseline_equity"], 10000.0);
    EXPECT_EQ(risk["equity"], nullptr) << "a number that is not finite is written as null";
    EXPECT_EQ(risk["paused_until_ms"], 42);
    EXPECT_EQ(risk["pause_reason"], "3 losses in a row");
    EXPECT_EQ(risk["drawdown_pct"], nullptr);

    EXPECT_EQ(status["emergency"], json::parse(R"({"account":"1001","trigger":"daily_loss","key":"daily:2023-11-14",
        "reason":"Daily loss limit","phase":"closing","started_ms":5,"updated_ms":6,"attempts":0,"next_ms":null,
        "total":null,"closed":0,"remaining":[{"ticket":77,"symbol":"EURUSD","side":"BUY","lots":0.5}],
        "last_error":null,"gave_up":false,"note":""})"));
    EXPECT_EQ(status["protection"], json::parse(R"([{"account":"1001","ticket":77,"symbol":"EURUSD","side":"BUY",
        "state":"unprotected","stops_error":null,"missing_sl":0,"missing":0,"created_ms":0,"source":"manual",
        "sl_price":null,"repair_tries":0,"close_tries":0,"repair_next_ms":0,"note":null}])"));

    advance(std::chrono::minutes(2));
    const json later = json::parse(call("get_status"));
    EXPECT_EQ(later["ea_online"], false);
    EXPECT_EQ(later["last_seen_ms_ago"], 120250);
}

TEST_F(StatusCommands, RecentCommandsAreNewestFirstWithinTheLimit) {
    for (int i = 0; i < 55; ++i) add(fmt::format("c{:02}", i), "done", 1000 + i);
    add("same-a", "done", 5000);
    add("same-b", "done", 5000);

    EXPECT_EQ(json::parse(call("recent_commands")).size(), 50u) << "absent limit means 50";
    EXPECT_EQ(json::parse(call("recent_commands", {{"limit", nullptr}})).size(), 50u);
    EXPECT_EQ(call("recent_commands", {{"limit", 0}}), "[]");
    EXPECT_EQ(ids(call("recent_commands", {{"limit", 3}})), (std::vector<std::string>{"same-b", "same-a", "c54"}));
    EXPECT_EQ(json::parse(call("recent_commands", {{"limit", 4294967295u}})).size(), 57u);

    for (const json& limit : {json(-1), json(1.5), json(4294967296u), json("5")}) {
        EXPECT_TRUE(call("recent_commands", {{"limit", limit}})
                        .starts_with("error: invalid args `limit` for command `recent_commands`"))
            << limit.dump();
    }
}

TEST_F(StatusCommands, RecentCommandRowsCarryEveryColumnWithNulls) {
    add("bare", "queued", 100);
    exec("INSERT INTO commands (id, source, wire, state, created_at, dispatched_at, completed_at, ack, filled_lots, "
         "remaining_lots, fill_state, ticket) VALUES ('full', 'lead', 'SELL|XAUUSD|0.3', 'done', 200, 210, 220, "
         "'OK|77', 0.25, 0.05, 'partial', 77)");

    const json rows = json::parse(call("recent_commands"));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], json::parse(R"({"id":"full","source":"lead","wire":"SELL|XAUUSD|0.3","state":"done",
        "created_at":200,"dispatched_at":210,"completed_at":220,"ack":"OK|77","filled_lots":0.25,
        "remaining_lots":0.05,"fill_state":"partial","ticket":77})"));
    EXPECT_EQ(rows[1], json::parse(R"({"id":"bare","source":"manual","wire":"BUY|EURUSD|0.1","state":"queued",
        "created_at":100,"dispatched_at":null,"completed_at":null,"ack":null,"filled_lots":null,
        "remaining_lots":null,"fill_state":null,"ticket":null})"));
}

TEST_F(StatusCommands, OnlyUnknownOutcomesAndRestartExpiriesNeedReview) {
    struct Row {
        std::string id, state, ack_sql, reviewed_sql;
        bool listed;
    };
    const std::vector<Row> rows{
        {"unknown", "unknown", "NULL", "NULL", true},
        {"restart-expired", "expired", "'APP_RESTARTED: never sent'", "NULL", true},
        {"reviewed-unknown", "unknown", "NULL", "5", false},
        {"reviewed-expired", "expired", "'APP_RESTARTED: never sent'", "5", false},
        {"timed-out", "expired", "'EA did not pick it up'", "NULL", false},
        {"expired-no-ack", "expired", "NULL", "NULL", false},
        {"lower-case-prefix", "expired", "'app_restarted: x'", "NULL", false},
        {"look-alike-prefix", "expired", "'APPXRESTARTED: x'", "NULL", false},
        {"done", "done", "'APP_RESTARTED: x'", "NULL", false},
    };
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        add(rows[i].id, rows[i].state, 100 + static_cast<std::int64_t>(i), "BUY|EURUSD|0.1", rows[i].ack_sql,
            rows[i].reviewed_sql);
        if (rows[i].listed) expected.insert(expected.begin(), rows[i].id);
    }
    EXPECT_EQ(ids(call("unresolved_commands")), expected);
}

TEST_F(StatusCommands, UnresolvedRowsSplitTheWireAndNameTheKind) {
    add("one-word", "unknown", 100, "ACCOUNT");
    add("partial", "expired", 200, "CLOSEPARTIAL|123456|0.5", "'APP_RESTARTED: never sent'");
    exec("UPDATE commands SET dispatched_at = 150 WHERE id = 'one-word'");

    EXPECT_EQ(json::parse(call("unresolved_commands")), json::parse(R"([
        {"id":"partial","source":"manual","wire":"CLOSEPARTIAL|123456|0.5","action":"CLOSEPARTIAL",
         "target":"123456","kind":"never_sent_restart","state":"expired","created_at":200,
         "dispatched_at":null,"note":"APP_RESTARTED: never sent"},
        {"id":"one-word","source":"manual","wire":"ACCOUNT","action":"ACCOUNT","target":"","kind":"outcome_unknown",
         "state":"unknown","created_at":100,"dispatched_at":150,"note":null}])"));
}

TEST_F(StatusCommands, UnresolvedListStopsAtFifty) {
    for (int i = 0; i < 52; ++i) add(fmt::format("u{:02}", i), "unknown", 1000 + i);
    const auto listed = ids(call("unresolved_commands"));
    ASSERT_EQ(listed.size(), 50u);
    EXPECT_EQ(listed.front(), "u51");
    EXPECT_EQ(listed.back(), "u02");
}

TEST_F(StatusCommands, ReviewChangesAnUnresolvedCommandOnce) {
    add("lost", "unknown", 100);
    add("finished", "done", 200);
    advance(std::chrono::milliseconds(1234));

    EXPECT_EQ(call("review_unresolved_command", {{"id", "lost"}}), "true");
    EXPECT_EQ(reviewed_at("lost"), engine::testing::kStartMs + 1234) << "stamped with the engine's clock";
    EXPECT_EQ(call("review_unresolved_command", {{"id", "lost"}}), "false");
    EXPECT_EQ(reviewed_at("lost"), engine::testing::kStartMs + 1234);
    EXPECT_EQ(call("unresolved_commands"), "[]");

    EXPECT_EQ(call("review_unresolved_command", {{"id", "finished"}}), "false");
    EXPECT_EQ(reviewed_at("finished"), std::nullopt);
    EXPECT_EQ(call("review_unresolved_command", {{"id", "no-such-id"}}), "false");

    EXPECT_EQ(call("review_unresolved_command"),
              "error: invalid args `id` for command `review_unresolved_command`: command review_unresolved_command "
              "missing required key id");
    EXPECT_TRUE(call("review_unresolved_command", {{"id", 7}}).starts_with("error: invalid args `id`"));
}

TEST_F(StatusCommands, DatabaseFailuresAnswerWithTheEngineText) {
    add("lost", "unknown", 100);
    exec("ALTER TABLE commands RENAME TO commands_elsewhere");
    for (const auto& [cmd, args] : std::vector<std::pair<std::string, json>>{
             {"recent_commands", json::object()},
             {"unresolved_commands", json::object()},
             {"review_unresolved_command", {{"id", "lost"}}}}) {
        EXPECT_TRUE(call(cmd, args).starts_with("error: database error: ")) << cmd;
    }
    EXPECT_TRUE(call("get_status").starts_with("error: The status could not be read: database error: "))
        << "the day's trade count is unreadable";
    exec("ALTER TABLE commands_elsewhere RENAME TO commands");
    EXPECT_EQ(reviewed_at("lost"), std::nullopt) << "a failed review changes nothing";
    EXPECT_EQ(ids(call("unresolved_commands")), std::vector<std::string>{"lost"});
}

}  // namespace
}  // namespace vostrel::app
