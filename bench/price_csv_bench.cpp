// Reading a price file of 1,000,000 M1 bars, and importing it into a fresh
// history database: bars per second, and the process's peak memory after the
// run (the file text itself is part of it, as it is in the program).

#include <sys/resource.h>

#include <cstdint>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "agents/bars/bar_store.hpp"
#include "agents/bars/mt_time.hpp"
#include "agents/bars/price_csv.hpp"
#include "agents/history/history_store.hpp"
#include "agents/history/migrate.hpp"
#include "bench/bench_support.hpp"
#include "core/sqlite.hpp"

namespace vostrel::bench {
namespace {

constexpr std::int64_t kBars = 1'000'000;

// A MetaTrader history export: tab separated, <DATE> style header.
const std::string& export_text() {
    static const std::string text = [] {
        std::string out = "<DATE>\t<TIME>\t<OPEN>\t<HIGH>\t<LOW>\t<CLOSE>\t<TICKVOL>\t<VOL>\t<SPREAD>\n";
        out.reserve(static_cast<std::size_t>(kBars) * 64);
        const std::int64_t start = *bars::parse_mt_datetime("2020.01.01 00:00");
        for (std::int64_t i = 0; i < kBars; ++i) {
            const std::string time = bars::format_mt_time(start + i * 60);
            const double open = 1.1 + static_cast<double>(i % 500) * 0.00001;
            fmt::format_to(std::back_inserter(out), "{}\t{}:00\t{:.5f}\t{:.5f}\t{:.5f}\t{:.5f}\t{}\t0\t{}\n",
                           time.substr(0, 10), time.substr(11), open, open + 0.0004, open - 0.0003, open + 0.0001,
                           100 + i % 37, 5 + i % 3);
        }
        return out;
    }();
    return text;
}

void report_memory(benchmark::State& state) {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["file_mib"] = static_cast<double>(export_text().size()) / (1024.0 * 1024.0);
}

void BM_ParsePriceCsv(benchmark::State& state) {
    const std::string& text = export_text();
    for (auto _ : state) {
        auto file = bars::parse_price_csv(text);
        if (!file || file->bars.size() != static_cast<std::size_t>(kBars)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(file);
    }
    state.SetItemsProcessed(state.iterations() * kBars);
    report_memory(state);
}
BENCHMARK(BM_ParsePriceCsv)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportPriceCsv(benchmark::State& state) {
    const QuietLog quiet;
    const TempFolder folder;
    auto db = sql::Connection::open(folder.path() / "history.db", sql::OpenOptions{.wal = true});
    if (!db || !history::migrate_history(*db, 0)) return state.SkipWithError("no history database");
    const auto store = history::make_history_store(std::move(*db));
    const std::string& text = export_text();
    int round = 0;
    for (auto _ : state) {
        auto file = bars::parse_price_csv(text);
        if (!file) return state.SkipWithError("parse failed");
        const std::string symbol = fmt::format("SYM{}", round++);
        auto imported = bars::import_bars(*store, symbol, "M1", static_cast<std::int32_t>(file->digits),
                                          bars::kSourceCsvImport, file->bars);
        if (!imported || imported->written != static_cast<std::uint64_t>(kBars)) {
            return state.SkipWithError("import failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * kBars);
    report_memory(state);
}
BENCHMARK(BM_ImportPriceCsv)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace vostrel::bench
