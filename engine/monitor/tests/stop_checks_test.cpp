#include "engine/monitor/stop_checks.hpp"

#include <gtest/gtest.h>

#include "engine/monitor/stop_texts.hpp"
#include "engine/monitor/tests/monitor_test_support.hpp"

namespace vostrel::engine {
namespace {

using testing::utc_ms;

bridge::Ack fill_reply(bridge::ReplyFields fields) {
    bridge::Ack ack;
    ack.kind = "ORDER";
    ack.fields = std::move(fields);
    return ack;
}

bridge::ReplyFields position(std::string ticket, std::string type, std::optional<std::string> sl) {
    bridge::ReplyFields row{{"TICKET", std::move(ticket)}, {"TYPE", std::move(type)}, {"SYMBOL", "EURUSD"}};
    if (sl) row["SL"] = *sl;
    return row;
}

struct CheckSeed {
    std::int64_t ticket;
    std::string side = "BUY";
    std::string symbol = "";
    CheckState state = CheckState::Pending;
    std::string source = "auto";
    std::uint32_t repair_tries = 0;
    std::int64_t created_ms = 0;
};

ProtectionCheck make_check(const CheckSeed& seed) {
    ProtectionCheck check;
    check.account = "1001";
    check.ticket = seed.ticket;
    check.side = seed.side;
    check.symbol = seed.symbol;
    check.state = seed.state;
    check.source = seed.source;
    check.repair_tries = seed.repair_tries;
    check.created_ms = seed.created_ms;
    return check;
}

class StopChecksTest : public testing::MonitorTest {
protected:
    void SetUp() override {
        start_at(utc_ms(2026, 12, 15, 10));
        heartbeat();
    }

    std::vector<ProtectionCheck> checks() {
        auto db = engine().trading_db.lock();
        auto read = select_protection_checks(*db, "1001");
        EXPECT_TRUE(read.has_value());
        return read ? *read : std::vector<ProtectionCheck>{};
    }

    void seed(const CheckSeed& seed) {
        const ProtectionCheck check = make_check(seed);
        auto db = engine().trading_db.lock();
        ASSERT_TRUE(save_protection_check(*db, check, 1).has_value());
    }

    void list(std::vector<bridge::ReplyFields> rows, bool complete = true) {
        check_stops_in_list(engine(), PositionsSummary{"1001", std::move(rows), complete});
    }
};

struct FillCase {
    const char* name;
    bridge::ReplyFields fields;
    OrderSide side;
    std::optional<RequestedStop> requested;
    std::optional<double> sl_price;
    std::optional<std::string> stops_error;
};

TEST_F(StopChecksTest, AFillRecordsACheckWithTheStopItAskedFor) {
    const RequestedStop stop{200, 0.00001};
    const std::vector<FillCase> cases{
        {"buy", {{"TICKET", "11"}, {"PRICE", "1.10000"}}, OrderSide::Buy, stop, 1.098, std::nullopt},
        {"sell", {{"TICKET", "12"}, {"PRICE", "1.10000"}}, OrderSide::Sell, stop, 1.102, std::nullopt},
        {"no distance",
         {{"TICKET", "13"}, {"PRICE", "1.1"}},
         OrderSide::Buy,
         RequestedStop{0, 0.00001},
         std::nullopt,
         std::nullopt},
        {"no point",
         {{"TICKET", "14"}, {"PRICE", "1.1"}},
         OrderSide::Buy,
         RequestedStop{200, 0},
         std::nullopt,
         std::nullopt},
        {"no price", {{"TICKET", "15"}}, OrderSide::Buy, stop, std::nullopt, std::nullopt},
        {"stops error", {{"TICKET", " 16 "}, {"STOPS_ERROR", "130"}}, OrderSide::Buy, stop, std::nullopt, "130"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        record_stop_check(engine(), fill_reply(c.fields), "EURUSD", c.side, "auto", c.requested);
        const auto recorded = checks().back();
        ASSERT_TRUE(c.sl_price.has_value() == recorded.sl_price.has_value());
        if (c.sl_price) {
            EXPECT_NEAR(*recorded.sl_price, *c.sl_price, 1e-12);
        }
        EXPECT_EQ(recorded.stops_error, c.stops_error);
        EXPECT_EQ(recorded.state, c.stops_error ? CheckState::Unprotected : CheckState::Pending);
    }
    const auto events = risk_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, "UNPROTECTED");
    EXPECT_NE(events[0].message.find("MetaTrader couldn't set it after the fill (130)."), std::string::npos);
}

TEST_F(StopChecksTest, FillsThatCannotBeFollowedRecordNothing) {
    bridge::Ack err = fill_reply({{"TICKET", "5"}});
    err.is_err = true;
    for (const auto& reply : {err, fill_reply({}), fill_reply({{"TICKET", "0"}}), fill_reply({{"TICKET", "x"}})}) {
        record_stop_check(engine(), reply, "EURUSD", OrderSide::Buy, "auto", std::nullopt);
    }
    EXPECT_TRUE(checks().empty());
}

TEST_F(StopChecksTest, ListsPromoteKeepAndDropChecks) {
    seed({.ticket = 1});
    list({position("1", "BUY", "0")});
    EXPECT_EQ(checks()[0].state, CheckState::Pending);
    EXPECT_EQ(checks()[0].missing_sl, 1u);
    list({position("1", "BUY", "abc")});
    EXPECT_EQ(checks()[0].state, CheckState::Unprotected);
    const auto events = risk_events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].message.find("still had none after 2 checks"), std::string::npos);

    list({}, false);  // an incomplete list changes nothing
    EXPECT_EQ(checks()[0].missing, 0u);
    list({position("1", "BUY_LIMIT", "1.2")});  // a working order is no match
    EXPECT_EQ(checks()[0].missing, 1u);
    list({position("1", "BUY", "-1")});  // seen again: the count starts over
    EXPECT_EQ(checks()[0].missing, 0u);
    list({});
    list({});
    EXPECT_TRUE(checks().empty());
}

TEST_F(StopChecksTest, AStopBackAfterARepairIsTold) {
    seed({.ticket = 2, .side = "SELL", .symbol = "GBPUSD", .source = "LEAD_APPROVED", .repair_tries = 1});
    seed({.ticket = 3, .symbol = "EURUSD", .repair_tries = 1, .created_ms = 5});
    seed({.ticket = 4, .created_ms = 6});
    list({position("2", "SELL", "1.3"), position("3", "BUY", "1.05"), position("4", "BUY", "1.05")});
    EXPECT_TRUE(checks().empty());
    const auto events = risk_events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].code, "STOP_RESTORED");
    EXPECT_EQ(events[0].message,
              "Ticket #2 SELL GBPUSD has its stop loss at the broker again (set again by the app; you approved it "
              "from the Lead's idea).");
    EXPECT_EQ(events[1].message, "Ticket #3 BUY EURUSD has its stop loss at the broker again (set again by the app).");
}

TEST_F(StopChecksTest, OnlyAnUnprotectedCheckCanBeAcknowledged) {
    seed({.ticket = 1, .state = CheckState::Pending});
    seed({.ticket = 2, .state = CheckState::Acknowledged});
    seed({.ticket = 3, .state = CheckState::Unprotected});
    const std::vector<std::pair<std::int64_t, bool>> cases{{1, false}, {2, false}, {9, false}, {3, true}, {3, false}};
    for (const auto& [ticket, expected] : cases) {
        auto acknowledged = acknowledge_unprotected(engine(), ticket);
        ASSERT_TRUE(acknowledged.has_value());
        EXPECT_EQ(*acknowledged, expected) << ticket;
    }
    EXPECT_EQ(checks()[2].state, CheckState::Acknowledged);
}

TEST(StopTextsTest, TextsNameThePositionAndWhoOpenedIt) {
    ProtectionCheck check = make_check({.ticket = 7, .source = ""});
    EXPECT_EQ(position_label(check), "ticket #7 BUY ");
    EXPECT_EQ(position_title(check), "Ticket #7 BUY ");
    check.symbol = "EURUSD";
    struct Row {
        std::string source;
        std::optional<double> sl_price;
        std::string text;
    };
    const std::vector<Row> rows{
        {"ui", std::nullopt,
         "Ticket #7 BUY EURUSD has no stop loss at the broker: the order asked for one, but the position still had "
         "none after 2 checks. Add a stop with Edit SL/TP or close it; new orders on this account wait until it is "
         "protected, closed or you acknowledge it."},
        {"auto", 1.09,
         "Ticket #7 BUY EURUSD has no stop loss at the broker: the order asked for one, but the position still had "
         "none after 2 checks. It is an auto-mode trade: the app sets the stop again (up to 3 tries) and closes the "
         "trade if it still can't. New orders on this account wait until it is protected, closed or you "
         "acknowledge it (acknowledging stops the automatic close)."},
        {"strategy_approved", std::nullopt,
         "Ticket #7 BUY EURUSD has no stop loss at the broker: the order asked for one, but the position still had "
         "none after 2 checks. It is a trade you approved from a strategy card (the trend desk, the trend "
         "portfolio or one of your rules), but the app couldn't work out the stop it asked for, so it doesn't set "
         "one or close the trade: add a stop with Edit SL/TP or close it. New orders on this account wait until it "
         "is protected, closed or you acknowledge it."},
    };
    for (const auto& row : rows) {
        check.source = row.source;
        check.sl_price = row.sl_price;
        EXPECT_EQ(unprotected_text(check), row.text);
    }
}

}  // namespace
}  // namespace vostrel::engine
