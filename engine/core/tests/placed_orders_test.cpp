#include "engine/core/placed_orders.hpp"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/tests/engine_test_support.hpp"
#include "engine/monitor/protection_check.hpp"

namespace vostrel::engine {
namespace {

using namespace std::chrono_literals;
using testing::EngineTest;
using testing::FakeEa;
using testing::kStartMs;

bridge::Ack reply(std::string kind, bridge::ReplyFields fields, std::vector<bridge::ReplyFields> records = {}) {
    bridge::Ack ack;
    ack.kind = std::move(kind);
    ack.fields = std::move(fields);
    ack.records = std::move(records);
    return ack;
}

// An all-symbols list of every open position and working order of 1001.
bridge::Ack full_list(std::vector<bridge::ReplyFields> records) {
    const std::string count = std::to_string(records.size());
    return reply("POSITIONS", {{"ACCOUNT", "1001"}, {"STATE", "ALL"}, {"FILTER", "ALL"}, {"COUNT", count}},
                 std::move(records));
}

bridge::ReplyFields open_position(std::string ticket, bridge::ReplyFields extra = {}) {
    bridge::ReplyFields row{{"TICKET", std::move(ticket)}, {"TYPE", "BUY"}, {"SYMBOL", "EURUSD"}};
    row.merge(extra);
    return row;
}

class PlacedOrders : public EngineTest {
protected:
    void SetUp() override { start(); }

    // A working EURUSD buy order #500 of 1.0 lot, 200 points of stop.
    void seed_placed(std::string id = "p1", std::int64_t misses = 0, std::string wire = "BUY|EURUSD|1|200|0|0|vq-p1",
                     std::optional<std::string> ack = "OK|ORDER|TICKET|500|ACCOUNT|1001|FILL_STATE|PLACED",
                     std::int64_t ticket = 500) {
        seed_row({.id = std::move(id),
                      .wire = std::move(wire),
                      .ack = std::move(ack),
                      .ticket = ticket,
                      .remaining_lots = 1.0,
                      .placed_misses = misses,
                      .in_flight_est = R"({"v":1,"account":"1001","at_ms":1,"point":0.00001})"});
    }

    std::int64_t misses(const std::string& id) {
        auto db = engine().trading_db.lock();
        auto read = db->query_one("SELECT placed_misses FROM commands WHERE id = ?1",
                                  [](const sql::Row& row) { return row.int64(0); }, id);
        return read && *read ? **read : -1;
    }

    std::vector<ProtectionCheck> stop_checks() {
        auto db = engine().trading_db.lock();
        auto read = select_protection_checks(*db, "1001");
        return read ? *read : std::vector<ProtectionCheck>{};
    }
};

TEST_F(PlacedOrders, OnlyACompleteListOfEverythingCountsAMiss) {
    struct Case {
        std::string name;
        bridge::Ack list;
        std::int64_t misses_after;  // from 1
    };
    const std::vector<Case> cases = {
        {"complete list without it", full_list({}), 2},
        {"shows it working", full_list({{{"TICKET", "500"}, {"TYPE", "BUY_LIMIT"}, {"RSTAT", "PENDING"}}}), 0},
        {"one symbol", reply("POSITIONS", {{"ACCOUNT", "1001"}, {"FILTER", "EURUSD"}, {"COUNT", "0"}}), 1},
        {"working orders only", reply("POSITIONS", {{"ACCOUNT", "1001"}, {"STATE", "PENDING"}, {"COUNT", "0"}}), 1},
        {"open positions only", reply("POSITIONS", {{"ACCOUNT", "1001"}, {"STATE", "OPEN"}, {"COUNT", "0"}}), 1},
        {"count differs", reply("POSITIONS", {{"ACCOUNT", "1001"}, {"STATE", "ALL"}, {"COUNT", "3"}}), 1},
        {"snapshot", reply("SNAPSHOT", {{"ACCOUNT", "1001"}, {"MARKET_COUNT", "0"}}), 1},
        {"another account", reply("POSITIONS", {{"ACCOUNT", "1002"}, {"STATE", "ALL"}, {"COUNT", "0"}}), 1},
    };
    for (const auto& c : cases) {
        exec("DELETE FROM commands");
        seed_placed("p1", 1);
        reconcile_placed_with_list(engine(), c.list);
        EXPECT_EQ(misses("p1"), c.misses_after) << c.name;
        EXPECT_EQ(row("p1")->state, "placed") << c.name;
    }
}

TEST_F(PlacedOrders, AListShowingThePositionFinishesTheOrder) {
    struct Case {
        std::string name;
        bridge::Ack list;
        double filled;
        double left;
        std::string fill_state;
    };
    const std::vector<Case> cases = {
        {"part filled", full_list({open_position("500", {{"LOTS", "0.4"}})}), 0.4, 0.6, "partial"},
        {"more than asked", full_list({open_position("500", {{"LOTS", "1.5"}})}), 1.0, 0.0, "filled"},
        {"no lots", full_list({open_position("500")}), 1.0, 0.0, "filled"},
        {"incomplete open list",
         reply("POSITIONS", {{"ACCOUNT", "1001"}, {"STATE", "OPEN"}, {"COUNT", "9"}}, {open_position(" 500 ")}), 1.0,
         0.0, "filled"},
        {"snapshot", reply("SNAPSHOT", {{"ACCOUNT", "1001"}}, {open_position("500", {{"LOTS", "0.4"}})}), 0.4, 0.6,
         "partial"},
    };
    for (const auto& c : cases) {
        exec("DELETE FROM commands");
        seed_placed();
        auto events = engine().subscribe();
        reconcile_placed_with_list(engine(), c.list);
        const auto r = row("p1");
        ASSERT_TRUE(r) << c.name;
        EXPECT_EQ(r->state, "done") << c.name;
        EXPECT_NEAR(r->filled_lots.value_or(-1), c.filled, 1e-12) << c.name;
        EXPECT_NEAR(r->remaining_lots.value_or(-1), c.left, 1e-12) << c.name;
        EXPECT_EQ(r->fill_state, c.fill_state) << c.name;
        auto sent = events.try_recv();
        auto* event = std::get_if<EngineEvent>(&sent);
        ASSERT_TRUE(event && std::holds_alternative<event::Command>(*event)) << c.name;
        EXPECT_EQ(std::get<event::Command>(*event).state, "done");

        reconcile_placed_with_list(engine(), c.list);  // a second sighting changes nothing
        EXPECT_TRUE(std::holds_alternative<Empty>(events.try_recv())) << c.name;
    }
    EXPECT_EQ(log_->find(log::Level::info, "orders", "BUY|EURUSD|1|200|0|0|vq-p1: the accepted order #500 has filled "
                                                     "(0.4 lots)")
                  .size(),
              2U);
}

TEST_F(PlacedOrders, AFilledOrderWhosePositionLacksItsStopIsHandedToTheStopChecks) {
    struct Case {
        std::string name;
        std::string wire;
        std::optional<std::string> estimate;
        bridge::ReplyFields position;
        bool checked;
        std::optional<double> sl_price;
    };
    const std::string with_point = R"({"v":1,"account":"1001","at_ms":1,"point":0.00001})";
    const std::vector<Case> cases = {
        {"buy", "BUY|EURUSD|1|200|0|0|vq-p1", with_point, open_position("500", {{"PRICE", "1.10000"}}), true, 1.098},
        {"sell", "SELL|EURUSD|1|200|0|0|vq-p1", with_point,
         {{"TICKET", "500"}, {"TYPE", "SELL"}, {"PRICE", "1.10000"}}, true, 1.102},
        {"stop at the broker", "BUY|EURUSD|1|200|0|0|vq-p1", with_point,
         open_position("500", {{"PRICE", "1.10000"}, {"SL", "1.09800"}}), false, std::nullopt},
        {"no stop asked", "BUY|EURUSD|1|0|0|0|vq-p1", with_point, open_position("500", {{"PRICE", "1.1"}}), false,
         std::nullopt},
        {"no price", "BUY|EURUSD|1|200|0|0|vq-p1", with_point, open_position("500"), true, std::nullopt},
        {"point of the last quote", "BUY|eurusd|1|200|0|0|vq-p1", std::nullopt,
         open_position("500", {{"PRICE", "1.10000"}}), true, 1.098},
    };
    engine().pretrade_quotes.lock()->insert_or_assign("EURUSD", PreTradeQuote{0.00001, 10.0, 1.1, 1.1002, kStartMs});
    for (const auto& c : cases) {
        exec("DELETE FROM commands; DELETE FROM protection_checks;");
        seed_row({.id = "p1",
                      .wire = c.wire,
                      .ack = "OK|ORDER|TICKET|500|ACCOUNT|1001|FILL_STATE|PLACED",
                      .ticket = 500,
                      .remaining_lots = 1.0,
                      .in_flight_est = c.estimate,
                      .stop_repair = 2});
        reconcile_placed_with_list(engine(), full_list({c.position}));
        EXPECT_EQ(row("p1")->state, "done") << c.name;
        const auto checks = stop_checks();
        ASSERT_EQ(checks.size(), c.checked ? 1U : 0U) << c.name;
        if (!c.checked) continue;
        EXPECT_EQ(checks[0].ticket, 500);
        EXPECT_EQ(checks[0].state, CheckState::Pending);
        EXPECT_EQ(checks[0].source, "strategy_approved");
        EXPECT_EQ(checks[0].side, c.wire.substr(0, c.wire.find('|'))) << c.name;
        ASSERT_EQ(checks[0].sl_price.has_value(), c.sl_price.has_value()) << c.name;
        if (c.sl_price) {
            EXPECT_NEAR(*checks[0].sl_price, *c.sl_price, 1e-9) << c.name;
        }
    }
}

TEST_F(PlacedOrders, HistoryFinishesOnlyOrdersOfItsOwnAccount) {
    const auto history = [](std::string account) {
        return reply("HISTORY", {{"ACCOUNT", std::move(account)}},
                     {{{"POSITION_ID", "499"}, {"LOTS", "0.1"}},
                      {{"POSITION_ID", "500"}, {"LOTS", "0.3"}},
                      {{"POSITION_ID", "500"}, {"LOTS", "0.7"}}});
    };
    seed_placed("p1", 2);
    reconcile_placed_with_history(engine(), history("1002"));
    EXPECT_EQ(row("p1")->state, "placed") << "another account's history finishes nothing";

    reconcile_placed_with_history(engine(), history("1001"));
    const auto r = row("p1");
    EXPECT_EQ(r->state, "done");
    EXPECT_EQ(r->filled_lots, 0.3) << "the first matching record";
    EXPECT_EQ(r->fill_state, "partial");
    EXPECT_EQ(log_->find(log::Level::info, "orders", "#500 filled and has closed already (history)").size(), 1U);
}

TEST_F(PlacedOrders, HelpersReadTheOrderLine) {
    EXPECT_EQ(order_line_stop("SELL|GBPUSD|0.5|+120|0|0|c"), (OrderLineStop{"GBPUSD", OrderSide::Sell, 120}));
    for (const std::string_view wire : {"BUY|EURUSD|1|0", "BUY|EURUSD|1", "MODIFY|5|1.1|-1", "buy|EURUSD|1|100",
                                        "BUY|EURUSD|1|-5", "BUY|EURUSD|1|4294967296"}) {
        EXPECT_EQ(order_line_stop(wire), std::nullopt) << wire;
    }
    EXPECT_EQ(stop_origin_label("desk", Approval::LeadApproved), "lead_approved");
    EXPECT_EQ(stop_origin_label("desk", std::nullopt), "desk");
}

class PlacedOrdersPass : public PlacedOrders {
protected:
    // A terminal of 1001 with nothing open and an empty history.
    void run_empty_terminal() {
        terminal_.emplace(engine(), "1001", [this](const std::string& id, const std::string& wire) {
            {
                std::lock_guard lock(mutex_);
                wires_.push_back(wire);
            }
            if (wire.starts_with("HISTORY")) return "OK|HISTORY|REQ_ID|" + id + "|ACCOUNT|1001|COUNT|0";
            return "OK|POSITIONS|REQ_ID|" + id + "|ACCOUNT|1001|STATE|ALL|FILTER|ALL|COUNT|0";
        });
    }

    std::vector<std::string> sent() {
        std::lock_guard lock(mutex_);
        return std::exchange(wires_, {});
    }

    std::mutex mutex_;
    std::vector<std::string> wires_;
    std::optional<FakeEa> terminal_;
};

TEST_F(PlacedOrdersPass, AnOrderMissingTwiceFromListAndHistoryBecomesUnknown) {
    seed_placed();
    run_empty_terminal();

    reconcile_placed_orders(engine());
    EXPECT_EQ(sent(), (std::vector<std::string>{"POSITIONS|ALL"})) << "one miss: no history yet";
    EXPECT_EQ(misses("p1"), 1);

    reconcile_placed_orders(engine());
    EXPECT_EQ(sent(), (std::vector<std::string>{"POSITIONS|ALL", "HISTORY|2|EURUSD"}));
    const auto r = row("p1");
    EXPECT_EQ(r->state, "unknown");
    EXPECT_EQ(r->ack,
              "PLACED_NOT_FOUND: MetaTrader accepted the order but it is neither open, working nor in the recent "
              "history; check MetaTrader (comment vq-p1). Reply: OK|ORDER|TICKET|500|ACCOUNT|1001|FILL_STATE|PLACED");
    EXPECT_EQ(log_->find(log::Level::error, "orders",
                         "BUY|EURUSD|1|200|0|0|vq-p1 : MetaTrader accepted order #500 but neither its list nor its "
                         "history shows it. Check MetaTrader (comment vq-p1).")
                  .size(),
              1U);

    reconcile_placed_orders(engine());
    EXPECT_TRUE(sent().empty()) << "nothing placed and no stop check: no list is asked for";
}

TEST_F(PlacedOrdersPass, HistoryIsAskedOncePerRunOfNeighbouringSymbols) {
    struct Case {
        std::vector<std::string> symbols;
        std::vector<std::string> history_wires;
    };
    const std::vector<Case> cases = {
        {{"EURUSD", "GBPUSD", "EURUSD"}, {"HISTORY|2|EURUSD", "HISTORY|2|GBPUSD", "HISTORY|2|EURUSD"}},
        {{"EURUSD", "EURUSD", "GBPUSD"}, {"HISTORY|2|EURUSD", "HISTORY|2|GBPUSD"}},
    };
    run_empty_terminal();
    for (const auto& c : cases) {
        exec("DELETE FROM commands");
        for (std::size_t i = 0; i < c.symbols.size(); ++i) {
            const std::string id = "p" + std::to_string(i);
            seed_row({.id = id,
                          .wire = "BUY|" + c.symbols[i] + "|1|0|0|0|vq-" + id,
                          .created_at = kStartMs + static_cast<std::int64_t>(i),
                          .ticket = 500 + static_cast<std::int64_t>(i),
                          .placed_misses = 1});
        }
        reconcile_placed_orders(engine());
        auto wires = sent();
        std::erase(wires, "POSITIONS|ALL");
        EXPECT_EQ(wires, c.history_wires);
    }
}

TEST_F(PlacedOrdersPass, ASilentTerminalDoesNotSaveAnOrderMissingTwice) {
    seed_placed("p1", 2);
    *engine().last_heartbeat.lock() = Heartbeat{"1001", engine().monotonic_now()};
    auto pass = std::async(std::launch::async, [&] { reconcile_placed_orders(engine()); });
    while (pass.wait_for(0s) != std::future_status::ready) {
        if (!engine().command_queue.inner.lock()->entries.empty()) advance(30s);
        std::this_thread::yield();
    }
    EXPECT_EQ(row("p1")->state, "unknown");
}

}  // namespace
}  // namespace vostrel::engine
