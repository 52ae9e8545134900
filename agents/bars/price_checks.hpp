#pragma once
// Stored experiment packages checked against today's price history. A package
// keeps the exact prices a backtest, a walk-forward or one market of a
// portfolio run computed on; when stored bars are later revised or deleted,
// one pass compares the packages such a change can concern bar by bar and
// records a verdict per package in `package_data_checks`.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "agents/bars/bar_series.hpp"
#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::bars {

// What the checks use of a stored package.
struct ExperimentPackage {
    std::string symbol{};          // the symbol it was made for
    std::string main_timeframe{};  // the timeframe of data.main
    TestPriceData data{};
    std::vector<SeriesSource> sources{};
};

// The loader's answers besides the package and a database failure.
struct NoStoredPackage {};
struct UnreadablePackage {
    std::string reason;  // shown to the trader as it is
};
using PackageLoad = std::variant<NoStoredPackage, UnreadablePackage, ExperimentPackage>;

// Reads a stored package by kind and owner id on a connection the caller holds.
using PackageLoader =
    std::function<Result<PackageLoad>(sql::Connection& db, std::string_view kind, std::int64_t owner_id)>;

// The reader this build has: it tells a missing or unstored package apart,
// and answers any stored payload as unreadable, since no reader of the
// package format is built in yet.
Result<PackageLoad> load_stored_package(sql::Connection& db, std::string_view kind, std::int64_t owner_id);

// One package compared with the stored bars.
struct PackagePriceDiff {
    std::uint64_t changed = 0;  // bars whose prices or volume differ now
    std::uint64_t missing = 0;  // package bars no longer stored
    std::uint64_t added = 0;    // stored bars in the package's range it lacks
    std::optional<std::int64_t> from_t{};  // earliest differing bar time
    std::optional<std::int64_t> to_t{};    // latest differing bar time
    std::vector<std::string> series{};     // "EURUSD H4" per differing series
    std::string hash_now{};  // SHA-256 of the package data text the history gives today
    friend bool operator==(const PackagePriceDiff&, const PackagePriceDiff&) = default;
};

// One pass over the stored packages; the caller holds the history-store lock
// throughout. Only packages with a revision or deletion logged for their
// symbol since their last check are loaded and compared; the others get a
// 'same' row or only a newer watermark. Answers the number of packages
// loaded; the first database failure ends the pass (rows written so far stay).
Result<std::uint64_t> check_package_prices(sql::Connection& db, std::int64_t now_ms,
                                           const PackageLoader& load = load_stored_package);

// Compares a package's series with the bars stored for `symbol`. Series that
// were combined from the main series are rebuilt, not compared.
Result<PackagePriceDiff> compare_package_prices(sql::Connection& db, std::string_view symbol,
                                                const ExperimentPackage& package);

}  // namespace vostrel::bars
