// The simulated terminal's replies, read back with the engine's own reply,
// fill and snapshot readers: what they conclude is what a test against the
// real engine would see.

#include "tools/ea-sim/terminal.hpp"

#include <gtest/gtest.h>
#include <fmt/format.h>

#include <string>
#include <vector>

#include "engine/bridge/wire_line.hpp"
#include "engine/bridge/wire_reply.hpp"
#include "engine/bridge/wire_snapshot.hpp"

namespace vostrel::ea_sim {
namespace {

namespace rq = bridge::request;
using bridge::Ack;
using bridge::RiskStatus;

constexpr std::int64_t kNow = 1'709'649'000'000;  // 2024-03-05 14:30:00 UTC

class EaSimTerminalTest : public ::testing::Test {
protected:
    explicit EaSimTerminalTest(std::vector<std::string> faults = {}, std::string platform = "MT5")
        : terminal(TerminalSetup{AccountIdentity{"10001", "Vostrel-Sim", platform}, 10000.0, "EURUSD", 3},
                   standard_symbols(), plan(faults), kNow) {
        // Fixed prices, so the figures below are exact.
        terminal.market().set_bid("EURUSD", 1.08500, kNow);
        terminal.market().set_bid("GBPUSD", 1.27000, kNow);
    }

    static FaultPlan plan(const std::vector<std::string>& specs) {
        std::vector<FaultRule> rules;
        for (const auto& spec : specs) rules.push_back(*parse_fault_rule(spec));
        return FaultPlan(std::move(rules));
    }

    CommandResult execute(const bridge::EaRequest& request, std::string id = "900") {
        return terminal.execute("@" + id + "|" + bridge::command_wire_line(request, id), kNow);
    }

    Ack ask(const bridge::EaRequest& request, std::string id = "900") {
        const auto result = execute(request, id);
        EXPECT_TRUE(result.reply) << result.description;
        const auto ack = bridge::parse_reply_line(result.reply.value_or(""));
        EXPECT_TRUE(ack) << result.reply.value_or("");
        EXPECT_EQ(ack->req_id, id) << ack->raw;
        return ack.value_or(Ack{});
    }

    std::int64_t open_buy(double lots, std::uint32_t sl_points) {
        const Ack ack = ask(rq::Order{bridge::Side::Buy, "EURUSD", lots, sl_points, 0, 0, std::nullopt});
        EXPECT_FALSE(ack.is_err) << ack.raw;
        return std::stoll(ack.fields.at("TICKET"));
    }

    Terminal terminal;
};

TEST_F(EaSimTerminalTest, MarketOrderFillsKeepsItsCommentAndShowsInTheLists) {
    const Ack order = ask(rq::Order{bridge::Side::Buy, "EURUSD", 0.1, 200, 400, 20261104, std::nullopt}, "17001");
    ASSERT_FALSE(order.is_err) << order.raw;
    EXPECT_EQ(order.kind, "ORDER");
    const auto fill = bridge::parse_fill_fields(order, 0.1);
    ASSERT_TRUE(fill);
    EXPECT_EQ(fill->state, bridge::FillState::Filled);
    EXPECT_DOUBLE_EQ(fill->filled_lots, 0.1);
    EXPECT_DOUBLE_EQ(fill->remaining_lots, 0.0);
    ASSERT_TRUE(fill->ticket);
    EXPECT_TRUE(fill->deal);
    EXPECT_EQ(order.fields.at("COMMENT"), "vq-17001");
    EXPECT_EQ(order.fields.at("PRICE"), "1.08512");
    EXPECT_EQ(order.fields.at("SL"), "1.08312");
    EXPECT_EQ(bridge::reply_fill_value(order.fields), 0.1);

    const Ack account = ask(rq::Account{});
    EXPECT_EQ(account.fields.at("ACCOUNT"), "10001");
    EXPECT_EQ(account.fields.at("SERVER"), "Vostrel-Sim");
    EXPECT_EQ(account.fields.at("PLATFORM"), "MT5");
    EXPECT_EQ(account.fields.at("CURRENCY"), "USD");
    EXPECT_EQ(account.fields.at("BALANCE"), "10000.00");
    EXPECT_EQ(account.fields.at("EQUITY"), "9998.80");  // the spread of 12 points on 0.1 lot

    const Ack list = ask(rq::Positions{bridge::PositionFilter::All, std::nullopt});
    EXPECT_EQ(list.fields.at("STATE"), "ALL");
    EXPECT_EQ(list.fields.at("FILTER"), "ALL");
    EXPECT_EQ(list.fields.at("COUNT"), "1");
    ASSERT_EQ(list.records.size(), 1u);
    EXPECT_EQ(list.records[0].at("TICKET"), std::to_string(*fill->ticket));
    EXPECT_EQ(list.records[0].at("TYPE"), "BUY");
    EXPECT_EQ(list.records[0].at("COMMENT"), "vq-17001");
    EXPECT_EQ(list.records[0].at("MAGIC"), "20261104");

    const Ack pending = ask(rq::Positions{bridge::PositionFilter::Pending, std::nullopt});
    EXPECT_EQ(pending.fields.at("STATE"), "PENDING");
    EXPECT_TRUE(pending.records.empty());
}

TEST_F(EaSimTerminalTest, SnapshotIsCompleteAndCarriesTheTerminalsRiskMeasurements) {
    const std::int64_t guarded = open_buy(0.1, 200);   // stop at 1.08312
    const std::int64_t naked = open_buy(0.2, 0);
    ask(rq::Order{bridge::Side::Buy, "GBPUSD", 0.1, 0, 0, 0, std::nullopt});

    const Ack reply = ask(rq::Snapshot{"EURUSD", rq::probe::Order{bridge::Side::Sell, 0.5, 100}});
    const auto snapshot = bridge::parse_snapshot_reply(reply);
    ASSERT_TRUE(snapshot) << reply.raw;
    EXPECT_EQ(snapshot->problem, std::nullopt);
    EXPECT_EQ(snapshot->account, "10001");
    EXPECT_EQ(snapshot->symbol, "EURUSD");
    EXPECT_EQ(snapshot->bid, 1.085);
    ASSERT_TRUE(snapshot->quote);
    EXPECT_DOUBLE_EQ(snapshot->quote->tick_value, 1.0);
    EXPECT_DOUBLE_EQ(snapshot->quote->stop_level, 10.0);
    EXPECT_EQ(snapshot->calc, "FOREX");
    EXPECT_EQ(snapshot->caps, (std::vector<std::string>{"RISK1", "HIST2"}));

    ASSERT_EQ(snapshot->positions.size(), 3u);
    const auto& with_stop = snapshot->positions[0];
    EXPECT_EQ(with_stop.ticket, guarded);
    EXPECT_TRUE(with_stop.is_market);
    EXPECT_EQ(with_stop.risk_status, RiskStatus::Ok);
    EXPECT_NEAR(*with_stop.risk, (1.08500 - 1.08312) * 100000 * 0.1, 0.005);  // from the bid to the stop
    EXPECT_EQ(snapshot->positions[1].ticket, naked);
    EXPECT_EQ(snapshot->positions[1].risk_status, RiskStatus::NoStop);

    // The order to be sent: a sell of 0.5 lots from the bid with a stop 100 points above.
    ASSERT_TRUE(snapshot->order_check);
    EXPECT_EQ(snapshot->order_check->status, RiskStatus::Ok);
    EXPECT_EQ(snapshot->order_check->entry, 1.085);
    EXPECT_EQ(snapshot->order_check->sl, 1.086);
    EXPECT_NEAR(*snapshot->order_check->risk, 50.0, 0.005);
}

TEST_F(EaSimTerminalTest, ModifyProbeMeasuresTheNewStopOfTheNamedTicket) {
    const std::int64_t ticket = open_buy(0.1, 200);
    const Ack found = ask(rq::Snapshot{"*", rq::probe::Modify{ticket, 1.08400}});
    const auto snapshot = bridge::parse_snapshot_reply(found);
    ASSERT_TRUE(snapshot && snapshot->modify_check) << found.raw;
    EXPECT_EQ(snapshot->symbol, "EURUSD");
    EXPECT_EQ(snapshot->modify_check->target, "FOUND");
    EXPECT_EQ(snapshot->modify_check->ticket, ticket);
    EXPECT_EQ(snapshot->modify_check->status, RiskStatus::Ok);
    EXPECT_NEAR(*snapshot->modify_check->risk, 10.0, 0.005);

    const auto missing = bridge::parse_snapshot_reply(ask(rq::Snapshot{"EURUSD", rq::probe::Modify{4242, 1.08}}));
    ASSERT_TRUE(missing && missing->modify_check);
    EXPECT_EQ(missing->modify_check->target, "MISSING");
}

struct FaultRow {
    std::string fault;
    bridge::EaRequest request;
    std::string expect;  // what the reply must show
};

TEST(EaSimTerminalFaultTable, EachFaultShowsInTheReply) {
    const std::vector<FaultRow> rows = {
        {"off-quotes", rq::Order{bridge::Side::Buy, "EURUSD", 0.1, 0, 0, 0, std::nullopt}, "ERR OFF_QUOTES 136 off quotes"},
        {"stops-error", rq::Order{bridge::Side::Sell, "EURUSD", 0.1, 200, 0, 0, std::nullopt},
         "ERR STOPS_ERROR 130 invalid stops"},
        {"unknown-symbol:QUOTE", rq::Quote{"EURUSD"}, "ERR UNKNOWN_SYMBOL 4106 unknown symbol EURUSD"},
        {"placed", rq::Order{bridge::Side::Buy, "EURUSD", 0.3, 0, 0, 0, std::nullopt}, "PLACED 0 0.3"},
        {"partial=0.4", rq::Order{bridge::Side::Buy, "EURUSD", 0.5, 0, 0, 0, std::nullopt}, "PARTIAL 0.2 0.3"},
        {"count-mismatch", rq::Snapshot{"EURUSD", rq::probe::Plain{}}, "problem: 1 declared, 0 received"},
        {"count-mismatch=2:POSITIONS", rq::Positions{bridge::PositionFilter::All, std::nullopt}, "COUNT 2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fault);
        Terminal terminal(TerminalSetup{AccountIdentity{"10001", "Sim", "MT5"}, 10000.0, "EURUSD", 3},
                          standard_symbols(), FaultPlan({*parse_fault_rule(row.fault)}), kNow);
        const auto result = terminal.execute("@5|" + bridge::command_wire_line(row.request, "5"), kNow);
        const auto ack = bridge::parse_reply_line(result.reply.value_or(""));
        ASSERT_TRUE(ack);
        std::string seen;
        if (ack->is_err) {
            seen = "ERR " + ack->kind + " " + ack->detail.value_or("");
        } else if (ack->kind == "ORDER") {
            const auto fill = bridge::parse_fill_fields(*ack, 0.0);
            seen = ack->fields.at("FILL_STATE") + " " + fmt::format("{} {}", fill->filled_lots, fill->remaining_lots);
        } else if (ack->kind == "SNAPSHOT") {
            seen = "problem: " + bridge::parse_snapshot_reply(*ack)->problem.value_or("none");
        } else {
            seen = "COUNT " + ack->fields.at("COUNT");
        }
        EXPECT_EQ(seen, row.expect) << ack->raw;
    }
}

TEST_F(EaSimTerminalTest, RefusesWhatItCannotRunAndStillNamesTheCommand) {
    struct Row {
        std::string hand_out;
        std::string code;
    };
    const std::vector<Row> rows = {
        {"@61|FLY|EURUSD", "UNKNOWN_ACTION"},
        {"@62|BARS|EURUSD|H2|10", "INVALID_TIMEFRAME"},
        {"@63|QUOTE|EURXXX", "UNKNOWN_SYMBOL"},
        {"@64|MODIFY|555|1.0|-1", "INVALID_TICKET"},
        {"@65|BUY|EURUSD|0.001|0|0|0|x", "INVALID_VOLUME"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hand_out);
        const auto result = terminal.execute(row.hand_out, kNow);
        const auto ack = bridge::parse_reply_line(result.reply.value_or(""));
        ASSERT_TRUE(ack);
        EXPECT_TRUE(ack->is_err);
        EXPECT_EQ(ack->kind, row.code);
        EXPECT_TRUE(ack->detail) << ack->raw;
        EXPECT_EQ(ack->req_id, row.hand_out.substr(1, 2));
    }
    // Without an id there is nobody to answer.
    EXPECT_FALSE(terminal.execute("ACCOUNT", kNow).reply);
}

TEST_F(EaSimTerminalTest, HistoryRowsCarryWhatTheJournalReads) {
    const std::int64_t ticket = open_buy(0.2, 0);
    const Ack part = ask(rq::ClosePartial{ticket, 0.1});
    ASSERT_FALSE(part.is_err) << part.raw;
    EXPECT_EQ(part.fields.at("LOTS"), "0.1");
    ask(rq::ClosePartial{ticket, 1e9});

    const Ack history = ask(rq::History{90, std::nullopt});
    EXPECT_EQ(history.fields.at("ACCOUNT"), "10001");
    EXPECT_EQ(history.fields.at("CAPS"), "RISK1,HIST2");
    ASSERT_EQ(history.records.size(), 2u);
    const auto& piece = history.records[0];
    const auto& last = history.records[1];
    EXPECT_EQ(piece.at("POS_STATE"), "open");
    EXPECT_EQ(last.at("POS_STATE"), "closed");
    EXPECT_EQ(last.at("POSITION_ID"), std::to_string(ticket));
    EXPECT_EQ(last.at("TICKET"), last.at("DEAL"));  // MetaTrader 5 keys a close by its deal
    EXPECT_NE(last.at("TICKET"), piece.at("TICKET"));
    EXPECT_EQ(last.at("TYPE"), "BUY");
    EXPECT_EQ(last.at("TIME"), "2024.03.05 16:30:00");  // the broker clock runs at UTC+2
    EXPECT_EQ(last.at("CLOSE_TIME"), "2024.03.05 16:30:00");
    EXPECT_EQ(last.at("PRICE"), "1.08512");
    EXPECT_EQ(last.at("CLOSE_PRICE"), "1.08500");
    EXPECT_EQ(last.at("PROFIT"), "-1.20");
    for (const char* key : {"SYMBOL", "LOTS", "SL", "TP", "SWAP", "COMMISSION", "COMMENT", "MAGIC"}) {
        EXPECT_TRUE(last.contains(key)) << key;
    }

    EXPECT_TRUE(ask(rq::History{90, "GBPUSD"}).records.empty());
}

class EaSimTerminalUnsetStopTest : public EaSimTerminalTest {
protected:
    EaSimTerminalUnsetStopTest() : EaSimTerminalTest({"unset-stop=130@1", "unset-stop@1"}) {}
};

TEST_F(EaSimTerminalUnsetStopTest, OrdersFillWithoutTheirStopAndSayWhyOnlyWithACode) {
    // The first order meets the rule with a code, the second the silent one, the third neither.
    std::vector<Ack> fills;
    for (int i = 0; i < 3; ++i) {
        fills.push_back(ask(rq::Order{bridge::Side::Buy, "EURUSD", 0.1, 200, 0, 0, std::nullopt}, std::to_string(i)));
        ASSERT_FALSE(fills.back().is_err) << fills.back().raw;
        EXPECT_EQ(fills.back().fields.at("FILL_STATE"), "FILLED");
    }
    EXPECT_EQ(fills[0].fields.at("STOPS_ERROR"), "130");
    EXPECT_EQ(fills[0].fields.at("STOPS_ERROR_NAME"), "INVALID_STOPS");
    EXPECT_FALSE(fills[1].fields.contains("STOPS_ERROR"));
    EXPECT_FALSE(fills[2].fields.contains("STOPS_ERROR"));

    const Ack list = ask(rq::Positions{bridge::PositionFilter::Open, std::nullopt});
    ASSERT_EQ(list.records.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list.records[i].at("TICKET"), fills[i].fields.at("TICKET"));
        const double sl = std::stod(list.records[i].contains("SL") ? list.records[i].at("SL") : "0");
        EXPECT_EQ(sl > 0.0, i == 2) << list.raw;
    }
}

TEST_F(EaSimTerminalTest, PriceMoveShiftsTheBidAndTheOpenPositionsValue) {
    open_buy(1.0, 0);
    const double before = std::stod(ask(rq::Account{}).fields.at("EQUITY"));
    EXPECT_EQ(terminal.move_price("EURUSD", -0.003, kNow), "EURUSD moved by -0.003 to 1.08200");
    EXPECT_NEAR(std::stod(ask(rq::Account{}).fields.at("EQUITY")), before - 300.0, 1e-6);
    EXPECT_EQ(terminal.move_price("EURUSD", -2.0, kNow), "no price move: EURUSD cannot fall by 2");
    EXPECT_EQ(terminal.move_price("NOPE", 1.0, kNow), "no price move: the terminal has no symbol NOPE");
}

class EaSimTerminalMt4Test : public EaSimTerminalTest {
protected:
    EaSimTerminalMt4Test() : EaSimTerminalTest({}, "MT4") {}
};

TEST_F(EaSimTerminalMt4Test, HistoryKeysAWholeCloseByTheOrderTicket) {
    const std::int64_t ticket = open_buy(0.1, 0);
    ask(rq::ClosePartial{ticket, 1e9});
    const Ack history = ask(rq::History{1, std::nullopt});
    ASSERT_EQ(history.records.size(), 1u);
    EXPECT_EQ(history.records[0].at("TICKET"), std::to_string(ticket));
    EXPECT_FALSE(history.records[0].contains("DEAL"));
}

TEST_F(EaSimTerminalTest, BarsPageBackwardsAndFitTogether) {
    const Ack newest = ask(rq::Bars{"EURUSD", "h1", 3, 0});
    const Ack older = ask(rq::Bars{"EURUSD", "H1", 3, 2});
    EXPECT_EQ(newest.fields.at("TOTAL"), "10000");
    EXPECT_EQ(older.fields.at("SHIFT"), "2");
    ASSERT_EQ(newest.records.size(), 3u);
    ASSERT_EQ(older.records.size(), 3u);
    // Oldest first, an hour apart; the forming bar ends at the live bid.
    EXPECT_EQ(newest.records[0].at("TIME"), "2024.03.05 14:00");
    EXPECT_EQ(newest.records[2].at("TIME"), "2024.03.05 16:00");
    EXPECT_EQ(newest.records[2].at("CLOSE"), "1.08500");
    // Skipping the two newest bars, the page's newest bar is the first one of the other page.
    EXPECT_EQ(older.records[2], newest.records[0]);
    for (const auto& bar : newest.records) {
        EXPECT_LE(std::stod(bar.at("LOW")), std::stod(bar.at("OPEN")));
        EXPECT_GE(std::stod(bar.at("HIGH")), std::stod(bar.at("CLOSE")));
    }
}

TEST_F(EaSimTerminalTest, SymbolListComesInPages) {
    const Ack page = ask(rq::Symbols{1, 2});
    EXPECT_EQ(page.fields.at("TOTAL"), "6");
    ASSERT_EQ(page.records.size(), 2u);
    EXPECT_EQ(page.records[0].at("SYMBOL"), "GBPUSD");
    EXPECT_EQ(page.records[0].at("PROFIT_CCY"), "USD");
    EXPECT_EQ(page.records[0].at("MW"), "1");
    EXPECT_EQ(page.records[0].at("DIGITS"), "5");
    EXPECT_TRUE(ask(rq::Symbols{6, 500}).records.empty());
}

TEST_F(EaSimTerminalTest, DeliveryFaultsHoldOrDropTheReply) {
    Terminal faulty(TerminalSetup{AccountIdentity{"10001", "Sim", "MT5"}, 10000.0, "EURUSD", 3},
                    standard_symbols(), plan({"hold=12:ACCOUNT@1", "drop:QUOTE"}), kNow);
    const auto held = faulty.execute("@1|ACCOUNT", kNow);
    EXPECT_EQ(held.delivery.kind, Delivery::Kind::Held);
    EXPECT_EQ(held.delivery.send_at_ms, kNow + 12000);
    EXPECT_TRUE(held.reply);
    EXPECT_EQ(faulty.execute("@2|ACCOUNT", kNow).delivery.kind, Delivery::Kind::Now);
    EXPECT_EQ(faulty.execute("@3|QUOTE|EURUSD", kNow).delivery.kind, Delivery::Kind::Dropped);
}

TEST_F(EaSimTerminalTest, TicksFlowAsUnsolicitedLinesUntilTheirCountIsSpent) {
    const Ack subscribed = ask(rq::Ticks{"EURUSD", 500, 2});
    EXPECT_EQ(subscribed.fields.at("INTERVAL_MS"), "500");
    const auto first = terminal.due_ticks(kNow);
    ASSERT_EQ(first.size(), 1u);
    const auto tick = bridge::parse_reply_line(first[0]);
    ASSERT_TRUE(tick);
    EXPECT_EQ(tick->kind, "TICK");
    EXPECT_FALSE(tick->req_id);
    EXPECT_EQ(tick->fields.at("SYMBOL"), "EURUSD");
    EXPECT_EQ(tick->fields.at("BID"), "1.08500");
    EXPECT_EQ(tick->fields.at("ACCOUNT"), "10001");
    EXPECT_TRUE(terminal.due_ticks(kNow + 100).empty());
    EXPECT_EQ(terminal.due_ticks(kNow + 600).size(), 1u);
    EXPECT_TRUE(terminal.due_ticks(kNow + 5000).empty());

    ask(rq::Ticks{"GBPUSD", 0, 0});
    EXPECT_EQ(ask(rq::Unticks{std::nullopt}).fields.at("REMOVED"), "1");
    EXPECT_TRUE(terminal.due_ticks(kNow + 10000).empty());
}

TEST_F(EaSimTerminalTest, CloseAllReportsWhatItClosedAndCancelled) {
    open_buy(0.1, 0);
    open_buy(0.1, 0);
    Terminal& t = terminal;
    t.account().place(t.market(), {bridge::Side::Sell, "EURUSD", 0.1, 0, 0, 0, ""}, {FillMode::Kind::Placed, 1.0},
                      kNow);
    const Ack flat = ask(rq::CloseAll{std::nullopt, bridge::CloseScope::Open, 0, 0, 0});
    EXPECT_EQ(flat.fields.at("CLOSED"), "2");
    EXPECT_EQ(flat.fields.at("CANCELLED"), "0");
    const Ack cancel = ask(rq::CloseAll{std::nullopt, bridge::CloseScope::Pending, 0, 0, 0});
    EXPECT_EQ(cancel.fields.at("CANCELLED"), "1");
}

TEST_F(EaSimTerminalTest, LoginChangeStartsAFreshAccount) {
    open_buy(0.1, 0);
    terminal.switch_login("20002");
    const Ack account = ask(rq::Account{});
    EXPECT_EQ(account.fields.at("ACCOUNT"), "20002");
    EXPECT_EQ(account.fields.at("EQUITY"), "10000.00");
    EXPECT_EQ(ask(rq::Positions{bridge::PositionFilter::All, std::nullopt}).fields.at("COUNT"), "0");
}

}  // namespace
}  // namespace vostrel::ea_sim
