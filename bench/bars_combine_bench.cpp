// Building hourly bars from a year and a half of minute bars: 1,000,000 M1
// bars combined to H1 in one pass.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "agents/bars/bar_series.hpp"
#include "agents/bars/mt_time.hpp"

namespace vostrel::bench {
namespace {

constexpr std::int64_t kBars = 1'000'000;
constexpr std::int64_t kStart = 1704067200;  // 2024.01.01 00:00

std::vector<bars::Bar> minute_bars() {
    std::vector<bars::Bar> list;
    list.reserve(kBars);
    double price = 1.1;
    for (std::int64_t i = 0; i < kBars; ++i) {
        const double step = ((i * 7919) % 13 - 6) * 0.00001;
        const double open = price;
        price += step;
        list.push_back(bars::Bar{bars::format_mt_time(kStart + i * 60), open, std::max(open, price) + 0.00002,
                                 std::min(open, price) - 0.00002, price, static_cast<double>(i % 50)});
    }
    return list;
}

void CombineMinuteBarsToHours(benchmark::State& state) {
    const auto input = minute_bars();
    for (auto _ : state) {
        auto hours = bars::combine_bars(input, 3600);
        benchmark::DoNotOptimize(hours.data());
    }
    state.SetItemsProcessed(state.iterations() * kBars);
}
BENCHMARK(CombineMinuteBarsToHours)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vostrel::bench
