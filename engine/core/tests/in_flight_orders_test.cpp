#include "engine/core/in_flight_orders.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/tests/engine_test_support.hpp"

namespace vostrel::engine {
namespace {

using testing::EngineTest;
using testing::kStartMs;

constexpr std::int64_t kMinute = 60'000;

class InFlightOrders : public EngineTest {
protected:
    void SetUp() override { start(); }

    std::vector<std::string> listed_ids(const Result<std::vector<InFlightOrder>>& orders) {
        EXPECT_TRUE(orders.has_value());
        std::vector<std::string> ids;
        if (orders) {
            for (const auto& order : *orders) ids.push_back(order.id);
        }
        return ids;
    }

    void seed_order(std::string id, std::string state, std::int64_t age_ms,
                    std::optional<std::int64_t> completed_age_ms = std::nullopt,
                    std::string wire = "BUY|EURUSD|0.10|150|0|0|c") {
        seed_row({.id = std::move(id),
                      .wire = std::move(wire),
                      .state = std::move(state),
                      .created_at = kStartMs - age_ms,
                      .completed_at = completed_age_ms ? std::optional(kStartMs - *completed_age_ms) : std::nullopt});
    }
};

TEST_F(InFlightOrders, EachStateIsListedWhileItsWindowLasts) {
    struct Case {
        std::string id;
        std::string state;
        std::int64_t age_ms;
        std::optional<std::int64_t> completed_age_ms;
        std::optional<InFlightClass> listed_as;
    };
    const std::vector<Case> cases = {
        {"queued-29m", "queued", 29 * kMinute, {}, InFlightClass::Sent},
        {"queued-31m", "queued", 31 * kMinute, {}, {}},
        {"dispatched", "dispatched", kMinute, {}, InFlightClass::Sent},
        {"placed-yesterday", "placed", 24 * 60 * kMinute, {}, InFlightClass::Placed},
        {"done-4m", "done", 20 * kMinute, 4 * kMinute, InFlightClass::DoneRecently},
        {"done-6m", "done", 10 * kMinute, 6 * kMinute, {}},
        {"done-created-4m", "done", 4 * kMinute, {}, InFlightClass::DoneRecently},
        {"unknown-10m", "unknown", 10 * kMinute, {}, InFlightClass::Unknown},
        {"rejected", "rejected", kMinute, kMinute, {}},
        {"blocked", "blocked", kMinute, kMinute, {}},
        {"done-late", "done_late", kMinute, kMinute, {}},
    };
    for (const auto& c : cases) seed_order(c.id, c.state, c.age_ms, c.completed_age_ms);
    seed_row({.id = "reviewed", .wire = "BUY|EURUSD|1|0", .state = "unknown", .reviewed_at = kStartMs});

    const auto orders = review_open_commands(engine());
    ASSERT_TRUE(orders.has_value());
    for (const auto& c : cases) {
        const auto found = std::ranges::find(*orders, c.id, &InFlightOrder::id);
        ASSERT_EQ(found != orders->end(), c.listed_as.has_value()) << c.id;
        if (c.listed_as) {
            EXPECT_EQ(found->kind, *c.listed_as) << c.id;
        }
    }
    EXPECT_EQ(std::ranges::count(*orders, "reviewed", &InFlightOrder::id), 0);
}

TEST_F(InFlightOrders, TheOrderLineGivesLotsAndStop) {
    seed_order("no-stop", "queued", 3, {}, "SELL|GBPUSD|0.10");
    seed_order("plus-stop", "queued", 2, {}, "BUY|EURUSD|0.5|+120|0");
    seed_order("zero-lots", "queued", 1, {}, "BUY|EURUSD|0|100");
    seed_order("two-fields", "queued", 0, {}, "BUY|EURUSD");
    const auto orders = review_open_commands(engine());
    ASSERT_EQ(listed_ids(orders), (std::vector<std::string>{"no-stop", "plus-stop"}));
    EXPECT_EQ((*orders)[0].side, "SELL");
    EXPECT_EQ((*orders)[0].symbol, "GBPUSD");
    EXPECT_EQ((*orders)[0].lots, 0.1);
    EXPECT_EQ((*orders)[0].stop_points, 0U);
    EXPECT_EQ((*orders)[1].stop_points, 120U);
}

TEST_F(InFlightOrders, AccountTicketAndEstimateComeFromReplyAndEstimate) {
    seed_row({.id = "of-1002",
                  .wire = "BUY|EURUSD|1|100",
                  .ack = "OK|ORDER|TICKET|77|ACCOUNT|1002|FILL_STATE|PLACED",
                  .in_flight_est = R"({"v":1,"account":"1001","risk":12.5,"base":"EUR","at_ms":1})"});
    seed_row({.id = "of-none", .wire = "BUY|EURUSD|1|100", .created_at = kStartMs + 1});
    seed_row({.id = "held", .wire = "BUY|EURUSD|1|100", .state = "queued", .created_at = kStartMs + 2,
                  .in_flight_est = R"({"v":1,"account":"1001","risk":1,"at_ms":1})"});
    in_flight::Estimate held;
    held.account = "1001";
    held.risk = 30.0;
    held.cap = "trend";
    held.at_ms = kStartMs;
    engine().in_flight_estimates.lock()->insert_or_assign("held", held);

    const auto all = review_open_commands(engine());
    ASSERT_EQ(listed_ids(all), (std::vector<std::string>{"of-1002", "of-none", "held"}));
    EXPECT_EQ((*all)[0].account, "1002") << "the reply's account wins over the estimate's";
    EXPECT_EQ((*all)[0].ticket, 77);
    EXPECT_EQ((*all)[0].risk, 12.5);
    EXPECT_EQ((*all)[0].base, "EUR");
    EXPECT_EQ((*all)[1].account, "");
    EXPECT_EQ((*all)[2].risk, 30.0) << "the estimate in memory comes first";
    EXPECT_EQ((*all)[2].cap, "trend");

    set_heartbeat_account(engine(), "1001");
    EXPECT_EQ(listed_ids(in_flight_orders(engine())), (std::vector<std::string>{"of-none", "held"}));
}

TEST_F(InFlightOrders, AnOrderShownOpenLeavesTheList) {
    const std::string long_id = "abcdefghijklmnopqrstuvwxyz0123456789";
    seed_row({.id = "by-comment", .wire = "BUY|EURUSD|1|100", .state = "queued"});
    seed_row({.id = long_id, .wire = "BUY|EURUSD|1|100", .state = "queued", .created_at = kStartMs + 1});
    seed_row({.id = "by-ticket", .wire = "BUY|EURUSD|1|100", .created_at = kStartMs + 2, .ticket = 501});
    seed_row({.id = "working", .wire = "BUY|EURUSD|1|100", .created_at = kStartMs + 3, .ticket = 502});

    bridge::Ack list;
    list.kind = "POSITIONS";
    list.fields = {{"ACCOUNT", "1001"}, {"FILTER", "EURUSD"}};
    list.records = {
        {{"TYPE", "BUY"}, {"COMMENT", " vq-by-comment "}},
        {{"TYPE", "SELL"}, {"TICKET", "9"}, {"COMMENT", "vq-" + long_id.substr(0, 28)}},
        {{"TYPE", "BUY"}, {"TICKET", "501"}},
        {{"TYPE", "BUY"}, {"TICKET", "502"}, {"RSTAT", "PENDING"}},
    };
    note_seen_open(engine(), list);
    EXPECT_EQ(listed_ids(review_open_commands(engine())), (std::vector<std::string>{"working"}));
}

TEST_F(InFlightOrders, EstimatesOfOrdersThatLeftTheWindowAreDroppedAfterAMinute) {
    auto estimates = [&] { return *engine().in_flight_estimates.lock(); };
    const auto made = [](std::int64_t at_ms) {
        in_flight::Estimate estimate;
        estimate.at_ms = at_ms;
        return estimate;
    };
    engine().in_flight_estimates.lock()->insert_or_assign("gone-2m", made(kStartMs - 2 * kMinute));
    engine().in_flight_estimates.lock()->insert_or_assign("gone-30s", made(kStartMs - 30'000));
    seed_order("listed", "queued", 0);
    engine().in_flight_estimates.lock()->insert_or_assign("listed", made(kStartMs - 2 * kMinute));
    ASSERT_TRUE(review_open_commands(engine()).has_value());
    const auto kept = estimates();
    EXPECT_FALSE(kept.contains("gone-2m"));
    EXPECT_TRUE(kept.contains("gone-30s"));
    EXPECT_TRUE(kept.contains("listed"));
}

}  // namespace
}  // namespace vostrel::engine
