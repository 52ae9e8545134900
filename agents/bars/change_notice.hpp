#pragma once
// The trader's sentence for a stored experiment whose prices the history no
// longer matches, and the list of such experiments that the data quality
// page shows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::bars {

// One sentence naming what changed, in which series and when (broker time).
// Meant for checks found 'changed', whose counts are never all 0.
std::string price_history_change_note(std::int64_t changed, std::int64_t missing, std::int64_t added,
                                      std::string_view series, std::optional<std::int64_t> from_t,
                                      std::optional<std::int64_t> to_t);

// One stored experiment whose prices changed since it was saved.
struct ChangedExperiment {
    std::string kind;  // "backtest", "walk_forward" or "portfolio:" + member symbol
    std::int64_t owner_id = 0;
    std::string name;    // the run's name, "" when the run is gone
    std::string symbol;  // the run's symbol (a portfolio member's own), or ""
    std::string page;    // the result view that opens it: "portfolio" or the kind
    std::uint64_t changed = 0;
    std::uint64_t missing = 0;
    std::uint64_t added = 0;
    std::string note;
    std::int64_t checked_ms = 0;
    friend bool operator==(const ChangedExperiment&, const ChangedExperiment&) = default;
};

// Changed checks of packages still stored and not stored again since, newest
// check first, then by kind and owner id. Ten columns, the last the run's
// name and symbol joined by the character 31.
inline constexpr std::string_view kChangedExperimentsSql =
    "SELECT k.kind, k.owner_id, k.changed, k.missing, k.added, k.series, k.from_t, k.to_t, k.checked_ms, "
    "CASE WHEN k.kind = 'backtest' "
    "THEN (SELECT name || char(31) || symbol FROM backtests WHERE id = k.owner_id) "
    "WHEN k.kind = 'walk_forward' "
    "THEN (SELECT name || char(31) || symbol FROM walk_forwards WHERE id = k.owner_id) "
    "WHEN k.kind LIKE 'portfolio:%' "
    "THEN (SELECT name || char(31) || substr(k.kind, 11) FROM portfolio_runs WHERE id = k.owner_id) "
    "END "
    "FROM package_data_checks k "
    "JOIN experiment_packages p ON p.kind = k.kind AND p.owner_id = k.owner_id "
    "AND p.state = 'stored' AND k.checked_ms >= p.created_ms "
    "WHERE k.state = 'changed' ORDER BY k.checked_ms DESC, k.kind, k.owner_id";

// One row of that query as a record; a column of the wrong type is an error
// naming it.
Result<ChangedExperiment> read_changed_experiment(const sql::Row& row);

// Runs the query on a connection the caller holds; the first bad row fails the
// whole list.
Result<std::vector<ChangedExperiment>> changed_experiments(sql::Connection& db);

// The page's object, keys in the order the page reads them.
nlohmann::ordered_json changed_experiment_json(const ChangedExperiment& experiment);

}  // namespace vostrel::bars
