#pragma once
// Whether the saved experiments (backtests, walk-forward runs and members of
// portfolio backtests) still find their whole tested period in the stored
// bars of the series they ran on.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/bars/market_hours.hpp"
#include "agents/bars/timed_bar.hpp"
#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::bars {

struct ExperimentPeriod {
    std::string kind;  // "backtest", "walk_forward" or "portfolio"
    std::int64_t id = 0;
    std::string name;
    std::string symbol;  // for a portfolio, the member's symbol
    std::string tf;
    std::optional<std::int64_t> from_t;  // broker time of the tested period's start
    std::optional<std::int64_t> to_t;
    bool stored = false;  // a data package of it is stored
    friend bool operator==(const ExperimentPeriod&, const ExperimentPeriod&) = default;
};

enum class Coverage { covered, holes, outside };
std::string_view coverage_text(Coverage coverage);

struct ExperimentCoverage {
    std::string kind;
    std::int64_t id = 0;
    std::string name;
    std::string from;  // "%Y.%m.%d %H:%M"
    std::string to;
    bool stored = false;
    Coverage coverage = Coverage::covered;
    std::uint64_t missing = 0;  // bars missing inside the period ("holes" only)
    std::string note;
    friend bool operator==(const ExperimentCoverage&, const ExperimentCoverage&) = default;
};

// Every saved experiment with its tested period, read on a connection the
// caller holds: backtests with a valid result, walk-forward runs (to the
// later of the last test window and the holdout), and one record per member
// of each portfolio backtest. A bound whose time text is absent or unreadable
// stays absent. The first store or column error ends the read.
Result<std::vector<ExperimentPeriod>> read_experiment_periods(sql::Connection& db);

// The experiments run on a series, in list order, pointing into
// `experiments`; symbol and timeframe match with ASCII letters compared
// regardless of case.
std::vector<const ExperimentPeriod*> experiments_for_series(std::span<const ExperimentPeriod> experiments,
                                                            std::string_view symbol, std::string_view timeframe);

// Classifies one experiment against the series' bars (time order), their
// length in seconds and the market hours learned from them. Nothing for an
// experiment without both bounds, or without bars to compare with.
std::optional<ExperimentCoverage> check_experiment_coverage(const ExperimentPeriod& experiment,
                                                            std::span<const TimedBar> bars, std::int64_t bar_secs,
                                                            const MarketHours& hours);

nlohmann::ordered_json experiment_coverage_json(const ExperimentCoverage& coverage);

}  // namespace vostrel::bars
