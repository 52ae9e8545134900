#include "agents/bars/experiment_coverage.hpp"

#include <algorithm>

#include "agents/bars/gap_scan.hpp"
#include "agents/bars/mt_time.hpp"
#include "agents/history/rows.hpp"
#include "core/text_unicode.hpp"

namespace vostrel::bars {
namespace {

constexpr std::string_view kBacktestsSql =
    "SELECT b.id, b.name, b.symbol, b.tf, json_extract(b.result, '$.first'), json_extract(b.result, '$.last'), "
    "EXISTS(SELECT 1 FROM experiment_packages p WHERE p.kind = 'backtest' AND p.owner_id = b.id "
    "AND p.state = 'stored') "
    "FROM backtests b WHERE json_valid(b.result)";

constexpr std::string_view kWalkForwardsSql =
    "SELECT w.id, w.name, w.symbol, w.tf, json_extract(w.result, '$.windows[0].train_from'), "
    "json_extract(w.result, '$.windows[#-1].test_to'), w.holdout_to_t, "
    "EXISTS(SELECT 1 FROM experiment_packages p WHERE p.kind = 'walk_forward' AND p.owner_id = w.id "
    "AND p.state = 'stored') "
    "FROM walk_forwards w";

constexpr std::string_view kPortfolioRunsSql =
    "SELECT r.id, r.name, r.symbols, r.tf, json_extract(r.result, '$.from'), json_extract(r.result, '$.to') "
    "FROM portfolio_runs r WHERE r.kind = 'backtest'";

constexpr std::string_view kPackageStoredSql =
    "SELECT EXISTS(SELECT 1 FROM experiment_packages WHERE kind = ?1 AND owner_id = ?2 AND state = 'stored')";

// A bound from a stored result: absent unless the value is a readable time text.
std::optional<std::int64_t> time_column(const sql::Row& row, int column) {
    const auto text = row.optional_text(column);
    return text ? parse_mt_datetime(*text) : std::nullopt;
}

Result<bool> flag_column(const sql::Row& row, int column) {
    auto value = history::integer_column(row, column);
    if (!value) return std::unexpected(value.error());
    return *value != 0;
}

Result<void> read_backtests(sql::Connection& db, std::vector<ExperimentPeriod>& out) {
    return db.query_all(kBacktestsSql, [&](const sql::Row& row) -> Result<void> {
        auto id = history::integer_column(row, 0);
        if (!id) return std::unexpected(id.error());
        auto stored = flag_column(row, 6);
        if (!stored) return std::unexpected(stored.error());
        out.push_back(ExperimentPeriod{"backtest", *id, row.text(1), row.text(2), row.text(3), time_column(row, 4),
                                       time_column(row, 5), *stored});
        return {};
    });
}

std::optional<std::int64_t> later_of(std::optional<std::int64_t> a, std::optional<std::int64_t> b) {
    if (a && b) return std::max(*a, *b);
    return a ? a : b;
}

Result<void> read_walk_forwards(sql::Connection& db, std::vector<ExperimentPeriod>& out) {
    return db.query_all(kWalkForwardsSql, [&](const sql::Row& row) -> Result<void> {
        auto id = history::integer_column(row, 0);
        if (!id) return std::unexpected(id.error());
        auto holdout_to = history::optional_integer_column(row, 6);
        if (!holdout_to) return std::unexpected(holdout_to.error());
        auto stored = flag_column(row, 7);
        if (!stored) return std::unexpected(stored.error());
        out.push_back(ExperimentPeriod{"walk_forward", *id, row.text(1), row.text(2), row.text(3),
                                       time_column(row, 4), later_of(time_column(row, 5), *holdout_to), *stored});
        return {};
    });
}

std::vector<std::string> portfolio_members(std::string_view symbols) {
    std::vector<std::string> members;
    std::size_t start = 0;
    while (start <= symbols.size()) {
        const std::size_t comma = std::min(symbols.find(',', start), symbols.size());
        const auto member = text::trim(symbols.substr(start, comma - start));
        if (!member.empty()) members.emplace_back(member);
        start = comma + 1;
    }
    return members;
}

Result<void> read_portfolio_runs(sql::Connection& db, std::vector<ExperimentPeriod>& out) {
    std::vector<ExperimentPeriod> members;
    auto read = db.query_all(kPortfolioRunsSql, [&](const sql::Row& row) -> Result<void> {
        auto id = history::integer_column(row, 0);
        if (!id) return std::unexpected(id.error());
        for (auto& member : portfolio_members(row.text(2))) {
            members.push_back(ExperimentPeriod{"portfolio", *id, row.text(1), std::move(member), row.text(3),
                                               time_column(row, 4), time_column(row, 5), false});
        }
        return {};
    });
    if (!read) return read;
    for (auto& member : members) {
        auto stored = db.query_one(kPackageStoredSql, [](const sql::Row& row) { return flag_column(row, 0); },
                                   "portfolio:" + member.symbol, member.id);
        if (!stored) return std::unexpected(stored.error());
        member.stored = stored->value_or(false);
        out.push_back(std::move(member));
    }
    return {};
}

bool ascii_iequal(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

std::string outside_note(const ExperimentPeriod& experiment, std::int64_t first, std::int64_t last) {
    std::string reasons;
    if (*experiment.from_t < first) reasons = "the history now starts at " + format_mt_time(first);
    if (last < *experiment.to_t) {
        if (!reasons.empty()) reasons += ", ";
        reasons += "it now ends at " + format_mt_time(last);
    }
    return "Part of its period is no longer in the history (" + reasons + ")";
}

}  // namespace

std::string_view coverage_text(Coverage coverage) {
    switch (coverage) {
        case Coverage::covered: return "covered";
        case Coverage::holes: return "holes";
        case Coverage::outside: return "outside";
    }
    return "outside";
}

Result<std::vector<ExperimentPeriod>> read_experiment_periods(sql::Connection& db) {
    std::vector<ExperimentPeriod> experiments;
    if (auto read = read_backtests(db, experiments); !read) return std::unexpected(read.error());
    if (auto read = read_walk_forwards(db, experiments); !read) return std::unexpected(read.error());
    if (auto read = read_portfolio_runs(db, experiments); !read) return std::unexpected(read.error());
    return experiments;
}

std::vector<const ExperimentPeriod*> experiments_for_series(std::span<const ExperimentPeriod> experiments,
                                                            std::string_view symbol, std::string_view timeframe) {
    std::vector<const ExperimentPeriod*> matching;
    for (const auto& experiment : experiments) {
        if (ascii_iequal(experiment.symbol, symbol) && ascii_iequal(experiment.tf, timeframe)) {
            matching.push_back(&experiment);
        }
    }
    return matching;
}

std::optional<ExperimentCoverage> check_experiment_coverage(const ExperimentPeriod& experiment,
                                                            std::span<const TimedBar> bars, std::int64_t bar_secs,
                                                            const MarketHours& hours) {
    if (!experiment.from_t || !experiment.to_t || bars.empty()) return std::nullopt;
    ExperimentCoverage result;
    result.kind = experiment.kind;
    result.id = experiment.id;
    result.name = experiment.name;
    result.from = format_mt_time(*experiment.from_t);
    result.to = format_mt_time(*experiment.to_t);
    result.stored = experiment.stored;
    const std::int64_t first = bars.front().t;
    const std::int64_t last = bars.back().t;
    if (*experiment.from_t < first || last < *experiment.to_t) {
        result.coverage = Coverage::outside;
        result.note = outside_note(experiment, first, last);
        return result;
    }
    const auto scan = find_gaps(bars, bar_secs, hours, *experiment.from_t, *experiment.to_t);
    if (scan.missing > 0) {
        result.coverage = Coverage::holes;
        result.missing = scan.missing;
        result.note = std::to_string(scan.missing) + (scan.missing == 1 ? " bar" : " bars") + " missing in its period";
    } else {
        result.note = "Its whole period is in the history";
    }
    return result;
}

nlohmann::ordered_json experiment_coverage_json(const ExperimentCoverage& coverage) {
    return nlohmann::ordered_json{{"kind", coverage.kind},
                                  {"id", coverage.id},
                                  {"name", coverage.name},
                                  {"from", coverage.from},
                                  {"to", coverage.to},
                                  {"stored", coverage.stored},
                                  {"coverage", coverage_text(coverage.coverage)},
                                  {"missing", coverage.missing},
                                  {"note", coverage.note}};
}

}  // namespace vostrel::bars
