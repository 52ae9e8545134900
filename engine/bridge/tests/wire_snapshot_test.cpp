#include "engine/bridge/wire_snapshot.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vostrel::bridge {
namespace {

// A well-formed reply: plain keys, the QUOTE section, the POSITIONS section.
constexpr std::string_view head = "OK|SNAPSHOT|ACCOUNT|7|SYMBOL|EURUSD|EQUITY|1000";

std::optional<TerminalSnapshot> snapshot_of(const std::string& line) {
    const auto ack = parse_reply_line(line);
    EXPECT_TRUE(ack.has_value()) << line;
    return ack ? parse_snapshot_reply(*ack) : std::nullopt;
}

TerminalSnapshot must_parse(const std::string& line) {
    auto snapshot = snapshot_of(line);
    EXPECT_TRUE(snapshot.has_value()) << line;
    return snapshot.value_or(TerminalSnapshot{});
}

TEST(ParseSnapshotReply, RepliesThatAreNoUsableSnapshotGiveNothing) {
    const std::vector<std::string> lines = {
        "ERR|SNAPSHOT|ACCOUNT|7|SYMBOL|EURUSD|EQUITY|1000",
        "OK|QUOTE|ACCOUNT|7|SYMBOL|EURUSD|EQUITY|1000",
        "OK|snapshot|ACCOUNT|7|SYMBOL|EURUSD|EQUITY|1000",
        "OK|SNAPSHOT",
        "OK|SNAPSHOT|REC|ACCOUNT|7|SYMBOL|EURUSD|EQUITY|1000",
        "OK|SNAPSHOT|SYMBOL|EURUSD|EQUITY|1000",
        "OK|SNAPSHOT|ACCOUNT|7|EQUITY|1000",
        "OK|SNAPSHOT|ACCOUNT|7|SYMBOL|EURUSD",
        "OK|SNAPSHOT|ACCOUNT|7|SYMBOL|EURUSD|EQUITY|nan",
        "OK|SNAPSHOT|ACCOUNT|7|SYMBOL|EURUSD|EQUITY|inf",
        "OK|SNAPSHOT|ACCOUNT|7|SYMBOL|EURUSD|EQUITY| 1000",
        // Sent after a section, a plain key is not found.
        "OK|SNAPSHOT|ACCOUNT|7|SYMBOL|EURUSD|QUOTE|EQUITY|1000",
    };
    for (const auto& line : lines) EXPECT_EQ(snapshot_of(line), std::nullopt) << line;
}

TEST(ParseSnapshotReply, AccountFiguresKeepOnlyPlausibleValues) {
    const auto s = must_parse(
        "OK|SNAPSHOT|ACCOUNT||SYMBOL| EURUSD |EQUITY|-5.5|BALANCE|-250|MARGIN|0|LEVERAGE|0|CAPS| RISK1 ,, ,X|"
        "MARGIN_MODE|NETTING|SNAP_TIME| 1700000000 |QUOTE|BID|0|ASK|1.1|QTIME|x|BASE| EUR |PCCY|USD|"
        "MCCY|EUR|CALC| FOREX |POSITIONS|COUNT|0");
    EXPECT_EQ(s.account, "");
    EXPECT_EQ(s.symbol, " EURUSD ");
    EXPECT_EQ(s.equity, -5.5);
    EXPECT_EQ(s.balance, -250.0);
    EXPECT_EQ(s.margin, 0.0);
    EXPECT_EQ(s.leverage, std::nullopt);
    EXPECT_EQ(s.bid, std::nullopt);
    EXPECT_EQ(s.ask, 1.1);
    EXPECT_EQ(s.snap_time, 1700000000);
    EXPECT_EQ(s.quote_time, std::nullopt);
    EXPECT_EQ(s.caps, (std::vector<std::string>{"RISK1", "X"}));
    EXPECT_TRUE(s.netting);
    EXPECT_EQ(s.base_ccy, "EUR");
    EXPECT_EQ(s.profit_ccy, "USD");
    EXPECT_EQ(s.margin_ccy, "EUR");
    EXPECT_EQ(s.calc, "FOREX");
    EXPECT_EQ(s.quote, std::nullopt);
    EXPECT_EQ(s.order_check, std::nullopt);
    EXPECT_EQ(s.modify_check, std::nullopt);
    EXPECT_TRUE(s.positions.empty());
}

TEST(ParseSnapshotReply, OptionalAccountValuesAndFlags) {
    struct Row {
        std::string tail;
        std::optional<double> margin;
        std::optional<double> leverage;
        bool netting;
        std::vector<std::string> caps;
    };
    const std::vector<Row> rows = {
        {"", std::nullopt, std::nullopt, false, {}},
        {"|MARGIN|-1|LEVERAGE|100|MARGIN_MODE|EXCHANGE", std::nullopt, 100.0, true, {}},
        {"|MARGIN|12.5|LEVERAGE|-1|MARGIN_MODE|HEDGING", 12.5, std::nullopt, false, {}},
        {"|MARGIN|inf|LEVERAGE|inf|MARGIN_MODE| NETTING|CAPS|", std::nullopt, std::nullopt, false, {}},
        {"|CAPS|HIST2,RISK1", std::nullopt, std::nullopt, false, {"HIST2", "RISK1"}},
    };
    for (const auto& row : rows) {
        const auto s = must_parse(std::string(head) + row.tail);
        EXPECT_EQ(s.margin, row.margin) << row.tail;
        EXPECT_EQ(s.leverage, row.leverage) << row.tail;
        EXPECT_EQ(s.netting, row.netting) << row.tail;
        EXPECT_EQ(s.caps, row.caps) << row.tail;
    }
}

TEST(ParseSnapshotReply, QuoteNeedsItsFiveContractValues) {
    const std::string full = "|QUOTE|POINT|0.00001|TICK_SIZE|0.00001|TICK_VALUE|1|LOT_MIN|0.01|LOT_MAX|-100";
    struct Row {
        std::string tail;
        std::optional<SnapshotQuote> expected;
    };
    const SnapshotQuote plain{0.00001, 0.00001, 1.0, 0.01, -100.0, 0.01, 0.0, {}, {}, {}};
    const std::vector<Row> rows = {
        {full, plain},
        {full + "|LOT_STEP|0.1|STOP_LEVEL|5|SPREAD|0|MARGIN_PER_LOT|1000|CONTRACT_SIZE|100000",
         SnapshotQuote{0.00001, 0.00001, 1.0, 0.01, -100.0, 0.1, 5.0, 0.0, 1000.0, 100000.0}},
        {full + "|LOT_STEP|0|STOP_LEVEL|-5|SPREAD|-1|MARGIN_PER_LOT|0|CONTRACT_SIZE|-1", plain},
        {full + "|LOT_STEP|-0.1|STOP_LEVEL|abc|SPREAD|nan|MARGIN_PER_LOT|inf|CONTRACT_SIZE|x", plain},
        {full + "|LOT_STEP| 0.1|STOP_LEVEL| 5", plain},
        {"|QUOTE|POINT|0.00001|TICK_SIZE|0.00001|TICK_VALUE|1|LOT_MIN|0.01|BID|1.1|BASE|EUR", std::nullopt},
        {"|QUOTE|POINT|0.00001|TICK_SIZE|0.00001|TICK_VALUE|nan|LOT_MIN|0.01|LOT_MAX|1", std::nullopt},
        {"|QUOTE|POINT| 0.00001|TICK_SIZE|0.00001|TICK_VALUE|1|LOT_MIN|0.01|LOT_MAX|1", std::nullopt},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(must_parse(std::string(head) + row.tail).quote, row.expected) << row.tail;
    }
    // Without the contract data the prices and texts of the quote still count.
    const auto partial = must_parse(std::string(head) + rows[5].tail);
    EXPECT_EQ(partial.bid, 1.1);
    EXPECT_EQ(partial.base_ccy, "EUR");
}

TEST(ParseSnapshotReply, RowsReadTheirValues) {
    const auto s = must_parse(std::string(head) +
                              "|POSITIONS|COUNT|5|REC|SYMBOL| EURUSD|TYPE|BUY|LOTS|0.5|NOTIONAL|50000|TICKET| 11 |"
                              "VOL|0.5|PRICE|1.1|SL|1.09|LIQ|1.1|QTIME|1700000000|BASE| EUR|PCCY|USD|MCCY|EUR|"
                              "CALC|FOREX|REC|TYPE| BUY|LOTS|-2|NOTIONAL|-1|REC|TYPE|SELL|LOTS|nan|REC|TYPE|SELL|LOTS|inf|REC");
    ASSERT_EQ(s.positions.size(), 5u);
    const SnapshotRow& open = s.positions[0];
    EXPECT_EQ(open.symbol, " EURUSD");
    EXPECT_EQ(open.type, "BUY");
    EXPECT_TRUE(open.is_market);
    EXPECT_EQ(open.side, Side::Buy);
    EXPECT_EQ(open.lots, 0.5);
    EXPECT_EQ(open.notional, 50000.0);
    EXPECT_EQ(open.ticket, 11);
    EXPECT_EQ(open.price, 1.1);
    EXPECT_EQ(open.qtime, 1700000000);
    EXPECT_EQ(open.base_ccy, "EUR");
    EXPECT_EQ(open.calc, "FOREX");
    EXPECT_EQ(open.risk_status, RiskStatus::Missing);
    // A leading blank makes it a pending order that still reads as a buy.
    const SnapshotRow& odd = s.positions[1];
    EXPECT_FALSE(odd.is_market);
    EXPECT_EQ(odd.side, Side::Buy);
    EXPECT_EQ(odd.type, "BUY");
    EXPECT_EQ(odd.lots, 0.0);  // a negative size is unreadable
    EXPECT_EQ(odd.notional, std::nullopt);
    EXPECT_EQ(s.positions[2].lots, 0.0);
    EXPECT_EQ(s.positions[3].lots, 0.0);
    EXPECT_EQ(s.positions[4], SnapshotRow{});
}

TEST(ParseSnapshotReply, RowRiskStatusFollowsTheRowCheck) {
    const std::string measured = "|VOL|0.1|LIQ|1.1|QTIME|1700000000|SL|1.09";
    struct Row {
        std::string record;
        RiskStatus status;
        std::optional<double> risk;
    };
    const std::vector<Row> rows = {
        {"TYPE|BUY|RSTAT|OK|RISK|12.5" + measured, RiskStatus::Ok, 12.5},
        {"TYPE|SELL|RSTAT| OK |RISK| 12.5 " + measured, RiskStatus::Ok, 12.5},
        {"TYPE|BUY|RSTAT|OK|RISK|12.5|VOL|0.1|LIQ|1.1|SL|1.09", RiskStatus::Invalid, std::nullopt},
        {"TYPE|BUY|RSTAT|OK|RISK|12.5|VOL|0.1|LIQ|1.1|QTIME|1700000000|SL|0", RiskStatus::Invalid, std::nullopt},
        {"TYPE|BUY|RSTAT|OK|RISK|12.5|VOL|0|LIQ|1.1|QTIME|1|SL|1.09", RiskStatus::Invalid, std::nullopt},
        {"TYPE|BUY|RSTAT|OK|RISK|12.5|VOL|0.1|LIQ|0|QTIME|1|SL|1.09", RiskStatus::Invalid, std::nullopt},
        {"TYPE|BUY|RSTAT|OK|RISK|12.5|PRICE|x" + measured, RiskStatus::Invalid, std::nullopt},
        {"TYPE|BUY|RSTAT|OK|RISK|12.5|TICKET|-3" + measured, RiskStatus::Invalid, std::nullopt},
        {"TYPE|BUY|RSTAT|OK" + measured, RiskStatus::Invalid, std::nullopt},
        {"TYPE|BUY|RSTAT|OK|RISK|-1" + measured, RiskStatus::Invalid, std::nullopt},
        {"TYPE|BUY|RSTAT|NO_STOP|RISK|5", RiskStatus::NoStop, std::nullopt},
        {"TYPE|BUY|RSTAT|NO_STOP|SL|nan", RiskStatus::Invalid, std::nullopt},
        {"TYPE|BUY|RSTAT|CALC_FAILED", RiskStatus::CalcFailed, std::nullopt},
        {"TYPE|BUY|RSTAT|UNSUPPORTED", RiskStatus::Unsupported, std::nullopt},
        {"TYPE|BUY|RSTAT|what", RiskStatus::Invalid, std::nullopt},
        {"TYPE|BUY|RSTAT|", RiskStatus::Invalid, std::nullopt},
        {"TYPE|BUY|RSTAT|PENDING", RiskStatus::Invalid, std::nullopt},
        {"TYPE|BUY_LIMIT|RSTAT|PENDING", RiskStatus::Pending, std::nullopt},
        // A pending order's status stands as sent.
        {"TYPE|BUY_LIMIT|RSTAT|OK|RISK|3|PRICE|x", RiskStatus::Ok, 3.0},
        {"TYPE|BUY|PRICE|x|RISK|-1", RiskStatus::Missing, std::nullopt},
        {"TYPE|BUY_LIMIT", RiskStatus::Missing, std::nullopt},
    };
    for (const auto& row : rows) {
        const auto s = must_parse(std::string(head) + "|REC|" + row.record);
        ASSERT_EQ(s.positions.size(), 1u) << row.record;
        EXPECT_EQ(s.positions[0].risk_status, row.status) << row.record;
        EXPECT_EQ(s.positions[0].risk, row.risk) << row.record;
    }
}

TEST(ParseSnapshotReply, OrderCheckOnlyWithItsStatus) {
    const std::string complete = "|OSIDE| SELL |OVOL|0.1|OENTRY|1.1|OSL|1.2";
    struct Row {
        std::string quote;
        std::optional<OrderCheck> expected;
    };
    const std::vector<Row> rows = {
        {"OVOL|0.1|ORISK|4", std::nullopt},
        {"ORISK_STAT|OK|ORISK|4" + complete, OrderCheck{Side::Sell, 0.1, 1.1, 1.2, 4.0, RiskStatus::Ok}},
        {"ORISK_STAT|OK" + complete, OrderCheck{Side::Sell, 0.1, 1.1, 1.2, {}, RiskStatus::Invalid}},
        {"ORISK_STAT|OK|ORISK|4|OSL|0|OSIDE|SELL|OVOL|0.1|OENTRY|1.1",
         OrderCheck{Side::Sell, 0.1, 1.1, 0.0, {}, RiskStatus::Invalid}},
        {"ORISK_STAT|OK|ORISK|4|OSIDE|sell|OVOL|0.1|OENTRY|1.1|OSL|1.2",
         OrderCheck{{}, 0.1, 1.1, 1.2, {}, RiskStatus::Invalid}},
        {"ORISK_STAT|OK|ORISK|x" + complete, OrderCheck{Side::Sell, 0.1, 1.1, 1.2, {}, RiskStatus::Invalid}},
        {"ORISK_STAT|PENDING" + complete, OrderCheck{Side::Sell, 0.1, 1.1, 1.2, {}, RiskStatus::Invalid}},
        {"ORISK_STAT|NO_STOP" + complete, OrderCheck{Side::Sell, 0.1, 1.1, 1.2, {}, RiskStatus::NoStop}},
        {"ORISK_STAT|NO_STOP|OENTRY|-1", OrderCheck{{}, {}, {}, {}, {}, RiskStatus::Invalid}},
        {"ORISK_STAT|CALC_FAILED", OrderCheck{{}, {}, {}, {}, {}, RiskStatus::CalcFailed}},
        {"ORISK_STAT|PENDING", OrderCheck{{}, {}, {}, {}, {}, RiskStatus::Invalid}},
        {"ORISK_STAT|", OrderCheck{{}, {}, {}, {}, {}, RiskStatus::Invalid}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(must_parse(std::string(head) + "|QUOTE|" + row.quote).order_check, row.expected) << row.quote;
    }
}

TEST(ParseSnapshotReply, ModifyCheckOnlyWithItsTarget) {
    struct Row {
        std::string quote;
        std::optional<ModifyCheck> expected;
    };
    const std::vector<Row> rows = {
        {"MRISK_STAT|OK|MNEW_SL|1.1|MRISK|3", std::nullopt},
        {"MTARGET| position |MTICKET|5|MNEW_SL|1.1|MRISK|3|MRISK_STAT|OK",
         ModifyCheck{"position", 5, 1.1, 3.0, RiskStatus::Ok}},
        {"MTARGET|p|MNEW_SL|1.1|MRISK_STAT|OK", ModifyCheck{"p", {}, 1.1, {}, RiskStatus::Invalid}},
        {"MTARGET|p|MNEW_SL|0|MRISK|3|MRISK_STAT|OK", ModifyCheck{"p", {}, 0.0, {}, RiskStatus::Invalid}},
        {"MTARGET|p|MTICKET|x|MNEW_SL|1.1|MRISK|3|MRISK_STAT|OK",
         ModifyCheck{"p", {}, 1.1, {}, RiskStatus::Invalid}},
        {"MTARGET|p|MRISK_STAT|PENDING", ModifyCheck{"p", {}, {}, {}, RiskStatus::Pending}},
        {"MTARGET|p", ModifyCheck{"p", {}, {}, {}, RiskStatus::Missing}},
        // Unlike a row, a check without a status is spoilt by a bad value too.
        {"MTARGET|p|MRISK|-3", ModifyCheck{"p", {}, {}, {}, RiskStatus::Invalid}},
        {"MTARGET|p|MRISK|-3|MRISK_STAT|NO_STOP", ModifyCheck{"p", {}, {}, {}, RiskStatus::Invalid}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(must_parse(std::string(head) + "|QUOTE|" + row.quote).modify_check, row.expected) << row.quote;
    }
}

TEST(ParseSnapshotReply, PositionCountCheckNamesTheFirstProblem) {
    const std::string risk1 = "|CAPS|RISK1|SNAP_TIME|1700000000";
    const std::string one_each = "|REC|TYPE|BUY|REC|TYPE|BUY_LIMIT";
    struct Row {
        std::string tail;
        std::optional<std::string> problem;
    };
    const std::vector<Row> rows = {
        {"", "the terminal did not say how many positions it holds"},
        {"|POSITIONS|COUNT|-1", "the terminal sent an unreadable position count"},
        {"|POSITIONS|COUNT|", "the terminal sent an unreadable position count"},
        {"|POSITIONS|COUNT|+", "the terminal sent an unreadable position count"},
        {"|POSITIONS|COUNT|99999999999999999999", "the terminal sent an unreadable position count"},
        {"|POSITIONS|COUNT|3|REC|REC", "3 declared, 2 received"},
        {"|POSITIONS|COUNT| +2 |REC|REC", std::nullopt},
        {"|CAPS|RISK1X|POSITIONS|COUNT|0", std::nullopt},
        {"|CAPS|RISK1|POSITIONS|COUNT|0", "the terminal sent no readable snapshot time"},
        {"|CAPS|RISK1|SNAP_TIME|-5|MARKET_COUNT|0|PENDING_COUNT|0|POSITIONS|COUNT|0",
         "the terminal sent no readable snapshot time"},
        {risk1 + "|MARKET_COUNT|0|PENDING_COUNT|0|QUOTE|QTIME|x|POSITIONS|COUNT|0",
         "the terminal sent no readable snapshot time"},
        {risk1 + "|PENDING_COUNT|0|POSITIONS|COUNT|0", "the terminal did not send readable position counts"},
        {risk1 + "|MARKET_COUNT|x|PENDING_COUNT|0|POSITIONS|COUNT|0",
         "the terminal did not send readable position counts"},
        {risk1 + "|PENDING_COUNT|0|POSITIONS|MARKET_COUNT|0|COUNT|0",
         "the terminal did not send readable position counts"},
        {risk1 + "|MARKET_COUNT|1|PENDING_COUNT| 1 |POSITIONS|COUNT|2" + one_each, std::nullopt},
        {risk1 + "|MARKET_COUNT|2|PENDING_COUNT|0|POSITIONS|COUNT|2" + one_each,
         "2 open positions and 0 pending orders declared, 1 and 1 received"},
        {risk1 + "|MARKET_COUNT|2|PENDING_COUNT|1|POSITIONS|COUNT|2|REC|TYPE|BUY|REC|TYPE|SELL",
         "2 open positions and 1 pending orders declared, 2 and 0 received"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(must_parse(std::string(head) + row.tail).problem, row.problem) << row.tail;
    }
}

}  // namespace
}  // namespace vostrel::bridge
