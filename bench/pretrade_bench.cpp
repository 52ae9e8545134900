// One full pre-trade check of a new order: sizing by risk, then the checks
// against a fresh snapshot with 50 open positions (per-order limits,
// margin and notional caps, open-risk and currency-risk caps, a strategy
// cap) and the list of caps that could not be measured. Per call.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "bench/idle_engine.hpp"
#include "engine/risk/order_sizing.hpp"
#include "engine/risk/pretrade.hpp"
#include "engine/risk/tests/pretrade_fixtures.hpp"

namespace vostrel::bench {
namespace {

constexpr int kPositions = 50;

bridge::SnapshotRow open_position(std::int64_t ticket) {
    static const std::vector<std::pair<std::string, std::string>> pairs = {
        {"GBP", "USD"}, {"USD", "JPY"}, {"AUD", "NZD"}, {"EUR", "CHF"}, {"USD", "CAD"}};
    const auto& [base, quote] = pairs[static_cast<std::size_t>(ticket) % pairs.size()];
    bridge::SnapshotRow row;
    row.ticket = ticket;
    row.symbol = base + quote;
    row.type = ticket % 2 == 0 ? "BUY" : "SELL";
    row.side = ticket % 2 == 0 ? bridge::Side::Buy : bridge::Side::Sell;
    row.is_market = true;
    row.lots = 0.01;
    row.notional = 1'000.0;
    row.sl = 1.0;
    row.risk = 2.0;
    row.risk_status = bridge::RiskStatus::Ok;
    row.base_ccy = base;
    row.profit_ccy = quote;
    row.margin_ccy = base;
    row.calc = "FOREX";
    return row;
}

bridge::TerminalSnapshot snapshot_with_positions() {
    bridge::TerminalSnapshot snapshot = risk::testing::eurusd_snapshot(100'000.0);
    snapshot.margin = 500.0;
    for (std::int64_t ticket = 1; ticket <= kPositions; ++ticket) snapshot.positions.push_back(open_position(ticket));
    return snapshot;
}

risk::RiskLimits every_cap_on() {
    risk::RiskLimits limits;
    limits.max_open_positions = kPositions + 10;
    limits.max_positions_per_symbol = 5;
    limits.max_total_lots = 10.0;
    limits.max_risk_per_trade_pct = 1.0;
    limits.max_margin_pct = 30.0;
    limits.max_notional_x = 5.0;
    limits.max_open_risk_pct = 5.0;
    limits.max_currency_risk_pct = 3.0;
    return limits;
}

void BM_PretradeCheck(benchmark::State& state) {
    const QuietLog quiet;
    const IdleEngine engine;
    const risk::RiskLimits limits = every_cap_on();
    auto snapshot = snapshot_with_positions();
    const std::uint32_t stop_points = 200;
    const risk::LimitedLiveCap cap{"Bench strategy", {2, 4, 6}, 1.0, 10};
    const auto now_ms = (*engine).wall_ms();

    const auto run_once = [&]() -> std::optional<risk::Refusal> {
        const auto lots = risk::size_lots_by_risk(*snapshot.quote, snapshot.equity, 0.5, stop_points);
        if (!lots) return risk::Refusal{"SIZING", lots.error().message};
        const bridge::request::Order order = risk::testing::order(bridge::Side::Buy, *lots, stop_points);
        snapshot.order_check = bridge::OrderCheck{bridge::Side::Buy, *lots, 1.1, 1.098, 50.0, bridge::RiskStatus::Ok};
        const bridge::EaRequest request = order;
        auto refusal =
            risk::run_pretrade_checks(*engine, request, limits, 100'000.0, snapshot, "manual", cap, now_ms);
        benchmark::DoNotOptimize(
            risk::check_margin_notional(request, *lots, limits.max_margin_pct, limits.max_notional_x, snapshot));
        return refusal;
    };
    if (const auto refusal = run_once()) {
        state.SkipWithError((refusal->code + ": " + refusal->sentence).c_str());
        return;
    }

    Latencies latencies(100'000);
    for (auto _ : state) {
        latencies.add(time_once([&] { benchmark::DoNotOptimize(run_once()); }));
    }
    latencies.report(state);
}
BENCHMARK(BM_PretradeCheck);

}  // namespace
}  // namespace vostrel::bench
