#pragma once
// The prices a backtest, a walk-forward run or one instrument of a portfolio
// run computes on, and three things its users share: building a longer
// timeframe from a shorter one, the canonical text of the prices (whose
// SHA-256 fingerprints a result), and where each series came from.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "agents/bars/bar_store.hpp"
#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::bars {

struct FundsPoint {
    std::int64_t t = 0;
    double first = 0.0;
    double second = 0.0;
    friend bool operator==(const FundsPoint&, const FundsPoint&) = default;
};

struct RatePoint {
    std::int64_t t = 0;
    double value = 0.0;
    friend bool operator==(const RatePoint&, const RatePoint&) = default;
};

struct TestPriceData {
    std::vector<Bar> main;
    // Further timeframes by code, in ascending byte order ("M15" before "M5").
    std::map<std::string, std::vector<Bar>> further;
    std::vector<FundsPoint> funds;
    std::vector<RatePoint> rates;
    std::uint32_t digits = 5;
    friend bool operator==(const TestPriceData&, const TestPriceData&) = default;
};

// One series of a test and where its bars came from.
struct SeriesSource {
    std::string timeframe;
    std::string source;
    std::uint64_t bars = 0;
    std::string first;  // time text of the first bar, "" without bars
    std::string last;
    friend bool operator==(const SeriesSource&, const SeriesSource&) = default;
};

// Folds neighbouring bars (oldest first) into bars of `period_secs` (> 0).
// Weeks begin on Monday 00:00 of the broker clock; bars whose time does not
// parse are left out.
std::vector<Bar> combine_bars(const std::vector<Bar>& bars, std::int64_t period_secs);

// The canonical text: "#series TF DIGITS" and bar lines for the main series,
// then each further series, then "#funds" and "#rates" when not empty.
std::string package_data_text(const TestPriceData& data, std::string_view main_timeframe);

// Main series first, then each further one: its recorded source, or the
// main source "..., combined from the TF bars" when it is exactly the
// combination of the main bars. Runs on a connection the caller holds.
Result<std::vector<SeriesSource>> series_sources(sql::Connection& db, std::string_view symbol,
                                                 std::string_view main_timeframe, const TestPriceData& data);

}  // namespace vostrel::bars
