#include "engine/risk/in_flight_record.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/tests/engine_test_support.hpp"

namespace vostrel::risk {
namespace {

using engine::in_flight::Estimate;
namespace req = bridge::request;

req::Order order(std::uint32_t sl_points) {
    req::Order o;
    o.side = bridge::Side::Buy;
    o.symbol = "EURUSD";
    o.lots = 0.5;
    o.sl_points = sl_points;
    return o;
}

// One lot needs 1,000 of margin; a point of 0.00001 is one tick worth 0.8.
bridge::TerminalSnapshot snapshot() {
    bridge::TerminalSnapshot s;
    s.account = "acc-1";
    s.symbol = "EURUSD";
    s.equity = 10'000.0;
    s.bid = 1.2;
    s.ask = 1.25;
    s.base_ccy = "EUR";
    s.profit_ccy = "USD";
    s.margin_ccy = "EUR";
    s.calc = "FOREX";
    bridge::SnapshotQuote quote;
    quote.point = 0.00001;
    quote.tick_size = 0.00001;
    quote.tick_value = 0.8;
    quote.margin_per_lot = 1'000.0;
    s.quote = quote;
    return s;
}

Estimate expected(std::optional<double> risk, std::optional<double> margin, std::optional<double> notional,
                  std::optional<double> point, std::optional<std::string> cap, std::int64_t at_ms) {
    Estimate e;
    e.account = "acc-1";
    e.risk = risk;
    e.margin = margin;
    e.notional = notional;
    e.point = point;
    e.base = "EUR";
    e.profit = "USD";
    e.margin_ccy = "EUR";
    e.calc = "FOREX";
    e.cap = std::move(cap);
    e.at_ms = at_ms;
    return e;
}

TEST(InFlightEstimate, BuiltFromTheOrdersSnapshot) {
    const double notional = 1.25 * 0.5 * 0.8 / 0.00001;
    const double risk_200_points = 0.00001 * 200 / 0.00001 * 0.5 * 0.8;
    bridge::OrderCheck measured;
    measured.side = bridge::Side::Buy;
    measured.vol = 0.5;
    measured.status = bridge::RiskStatus::Ok;
    measured.risk = 33.0;
    bridge::OrderCheck no_verdict = measured;
    no_verdict.status = bridge::RiskStatus::CalcFailed;
    no_verdict.risk.reset();
    bridge::OrderCheck other_side = measured;
    other_side.side = bridge::Side::Sell;
    bridge::OrderCheck more_lots = measured;
    more_lots.vol = 0.6;

    struct Row {
        std::string name;
        std::uint32_t sl_points;
        std::function<void(bridge::TerminalSnapshot&)> arrange;
        Estimate expected;
    };
    const std::vector<Row> rows = {
        {"derived risk", 200, [](auto&) {}, expected(risk_200_points, 500.0, notional, 0.00001, "scalp", 5'000)},
        {"the terminal's measurement wins", 200, [&](auto& s) { s.order_check = measured; },
         expected(33.0, 500.0, notional, 0.00001, "scalp", 5'000)},
        {"a failed measurement falls back", 200, [&](auto& s) { s.order_check = no_verdict; },
         expected(risk_200_points, 500.0, notional, 0.00001, "scalp", 5'000)},
        {"another order's measurement is not used", 200, [&](auto& s) { s.order_check = other_side; },
         expected(risk_200_points, 500.0, notional, 0.00001, "scalp", 5'000)},
        {"nor one for more lots", 0, [&](auto& s) { s.order_check = more_lots; },
         expected(std::nullopt, 500.0, notional, 0.00001, "scalp", 5'000)},
        {"no stop, no derived risk", 0, [](auto&) {},
         expected(std::nullopt, 500.0, notional, 0.00001, "scalp", 5'000)},
        {"no stop, measured risk", 0, [&](auto& s) { s.order_check = measured; },
         expected(33.0, 500.0, notional, 0.00001, "scalp", 5'000)},
        {"no quote", 200, [](auto& s) { s.quote.reset(); },
         expected(std::nullopt, std::nullopt, std::nullopt, std::nullopt, "scalp", 5'000)},
        {"no quote, measured", 200,
         [&](auto& s) {
             s.quote.reset();
             s.order_check = measured;
         },
         expected(33.0, std::nullopt, std::nullopt, std::nullopt, "scalp", 5'000)},
        {"no price", 200,
         [](auto& s) {
             s.ask.reset();
             s.bid.reset();
         },
         expected(risk_200_points, 500.0, std::nullopt, 0.00001, "scalp", 5'000)},
        {"no margin per lot", 200, [](auto& s) { s.quote->margin_per_lot.reset(); },
         expected(risk_200_points, std::nullopt, notional, 0.00001, "scalp", 5'000)},
    };
    for (const auto& row : rows) {
        auto s = snapshot();
        row.arrange(s);
        EXPECT_EQ(estimate_in_flight(order(row.sl_points), s, "scalp", 5'000), row.expected) << row.name;
    }
}

TEST(InFlightEstimate, OnlyOrdersAndAClockBefore1970CountsAsZero) {
    EXPECT_EQ(estimate_in_flight(req::Modify{1, 1.1, std::nullopt}, snapshot(), std::nullopt, 5), std::nullopt);
    EXPECT_EQ(estimate_in_flight(req::CloseAll{}, snapshot(), std::nullopt, 5), std::nullopt);
    const auto early = estimate_in_flight(order(100), snapshot(), std::nullopt, -10);
    ASSERT_TRUE(early.has_value());
    EXPECT_EQ(early->at_ms, 0);
    EXPECT_EQ(early->cap, std::nullopt);
}

class InFlightMap : public engine::testing::EngineTest {};

TEST_F(InFlightMap, AnOrderReplacesItsEntryAndOtherRequestsLeaveTheMapAlone) {
    engine::Engine& eng = start();
    record_in_flight_estimate(eng, "c1", order(100), snapshot(), "first");
    record_in_flight_estimate(eng, "c1", order(100), snapshot(), "second");
    record_in_flight_estimate(eng, "c2", req::CloseAll{}, snapshot(), std::nullopt);
    const auto map = *eng.in_flight_estimates.lock();
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map.at("c1").cap, "second");
    EXPECT_EQ(map.at("c1").at_ms, engine::testing::kStartMs);
}

}  // namespace
}  // namespace vostrel::risk
