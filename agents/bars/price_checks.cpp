#include "agents/bars/price_checks.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "agents/bars/mt_time.hpp"
#include "agents/history/rows.hpp"

namespace vostrel::bars {
namespace {

constexpr std::string_view kPortfolioPrefix = "portfolio:";
constexpr std::string_view kCombinedMark = "combined from";

constexpr std::string_view kWatermarkSql =
    "SELECT COALESCE(MAX(id), 0) FROM bar_ingest_log WHERE revised > 0 OR deleted > 0";

constexpr std::string_view kCandidatesSql =
    "SELECT p.kind, p.owner_id, p.created_ms, k.log_id, k.checked_ms "
    "FROM experiment_packages p "
    "LEFT JOIN package_data_checks k ON k.kind = p.kind AND k.owner_id = p.owner_id "
    "WHERE p.state = 'stored' "
    "AND (k.kind IS NULL OR k.log_id < ?1 OR k.checked_ms < p.created_ms)";

constexpr std::string_view kRelevantChangeSql =
    "SELECT EXISTS(SELECT 1 FROM bar_ingest_log WHERE id > ?1 AND (revised > 0 OR deleted > 0) "
    "AND at_ms >= ?2 AND (?3 IS NULL OR symbol = ?3))";

constexpr std::string_view kRecordSameSql =
    "INSERT OR REPLACE INTO package_data_checks (kind, owner_id, checked_ms, log_id, state) "
    "VALUES (?1, ?2, ?3, ?4, 'same')";

constexpr std::string_view kMoveWatermarkSql =
    "UPDATE package_data_checks SET log_id = ?3 WHERE kind = ?1 AND owner_id = ?2";

constexpr std::string_view kRecordVerdictSql =
    "INSERT OR REPLACE INTO package_data_checks (kind, owner_id, checked_ms, log_id, state, changed, "
    "missing, added, from_t, to_t, series, hash_now, detail) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";

constexpr std::string_view kStoredBarsSql =
    "SELECT t, open, high, low, close, volume FROM bars "
    "WHERE symbol = ?1 AND tf = ?2 AND t >= ?3 AND t <= ?4 ORDER BY t";

struct Candidate {
    std::string kind;
    std::int64_t owner_id = 0;
    std::int64_t created_ms = 0;
    std::optional<std::int64_t> log_id{};
    std::optional<std::int64_t> checked_ms{};
};

Result<std::vector<Candidate>> list_candidates(sql::Connection& db, std::int64_t watermark) {
    std::vector<Candidate> candidates;
    auto listed = db.query_all(
        kCandidatesSql,
        [&](const sql::Row& row) -> Result<void> {
            Candidate candidate{.kind = row.text(0)};
            auto owner_id = history::integer_column(row, 1);
            if (!owner_id) return std::unexpected(owner_id.error());
            auto created_ms = history::integer_column(row, 2);
            if (!created_ms) return std::unexpected(created_ms.error());
            auto log_id = history::optional_integer_column(row, 3);
            if (!log_id) return std::unexpected(log_id.error());
            auto checked_ms = history::optional_integer_column(row, 4);
            if (!checked_ms) return std::unexpected(checked_ms.error());
            candidate.owner_id = *owner_id;
            candidate.created_ms = *created_ms;
            candidate.log_id = *log_id;
            candidate.checked_ms = *checked_ms;
            candidates.push_back(std::move(candidate));
            return {};
        },
        watermark);
    if (!listed) return std::unexpected(listed.error());
    return candidates;
}

// The symbol whose revisions concern a package; nothing (any symbol) for a
// kind without one or an owner that is gone.
Result<std::optional<std::string>> package_symbol(sql::Connection& db, std::string_view kind,
                                                  std::int64_t owner_id) {
    if (kind.starts_with(kPortfolioPrefix)) {
        return std::optional<std::string>(std::string(kind.substr(kPortfolioPrefix.size())));
    }
    std::string_view sql;
    if (kind == "backtest") {
        sql = "SELECT symbol FROM backtests WHERE id = ?1";
    } else if (kind == "walk_forward") {
        sql = "SELECT symbol FROM walk_forwards WHERE id = ?1";
    } else {
        return std::optional<std::string>();
    }
    return db.query_one(sql, [](const sql::Row& row) { return row.text(0); }, owner_id);
}

Result<bool> relevant_change(sql::Connection& db, std::int64_t since, std::int64_t created_ms,
                             const std::optional<std::string>& symbol) {
    auto found = db.query_one(kRelevantChangeSql, [](const sql::Row& row) { return row.int64(0) != 0; }, since,
                              created_ms, symbol);
    if (!found) return std::unexpected(found.error());
    return found->value_or(false);
}

Result<void> record_unreadable(sql::Connection& db, const Candidate& candidate, std::int64_t now_ms,
                               std::int64_t watermark, const std::string& reason) {
    return db.execute(kRecordVerdictSql, candidate.kind, candidate.owner_id, now_ms, watermark, "unreadable", 0, 0,
                      0, std::nullopt, std::nullopt, "", "", reason);
}

Result<void> record_comparison(sql::Connection& db, const Candidate& candidate, std::int64_t now_ms,
                               std::int64_t watermark, const PackagePriceDiff& diff) {
    const bool differs = diff.changed + diff.missing + diff.added > 0;
    return db.execute(kRecordVerdictSql, candidate.kind, candidate.owner_id, now_ms, watermark,
                      differs ? "changed" : "same", diff.changed, diff.missing, diff.added, diff.from_t, diff.to_t,
                      fmt::format("{}", fmt::join(diff.series, ", ")), diff.hash_now, "");
}

// Loads and compares one package whose prices a logged change may concern.
Result<void> compare_candidate(sql::Connection& db, const Candidate& candidate, std::int64_t now_ms,
                               std::int64_t watermark, const std::optional<std::string>& symbol,
                               const PackageLoad& loaded) {
    if (std::holds_alternative<NoStoredPackage>(loaded)) return {};
    if (const auto* unreadable = std::get_if<UnreadablePackage>(&loaded)) {
        return record_unreadable(db, candidate, now_ms, watermark, unreadable->reason);
    }
    const auto& package = std::get<ExperimentPackage>(loaded);
    auto diff = compare_package_prices(db, symbol ? *symbol : package.symbol, package);
    if (!diff) return std::unexpected(diff.error());
    return record_comparison(db, candidate, now_ms, watermark, *diff);
}

// Gathers the counts and the differing range over the series of one package.
class DiffBuilder {
public:
    void widen(std::int64_t t) {
        diff_.from_t = diff_.from_t ? std::min(*diff_.from_t, t) : t;
        diff_.to_t = diff_.to_t ? std::max(*diff_.to_t, t) : t;
    }
    PackagePriceDiff& diff() { return diff_; }

private:
    PackagePriceDiff diff_;
};

struct StoredBar {
    std::int64_t t = 0;
    Bar bar;
};

Result<std::vector<StoredBar>> read_stored_bars(sql::Connection& db, std::string_view symbol,
                                                std::string_view timeframe, std::int64_t from, std::int64_t to) {
    std::vector<StoredBar> stored;
    auto read = db.query_all(
        kStoredBarsSql,
        [&](const sql::Row& row) -> Result<void> {
            auto t = history::integer_column(row, 0);
            if (!t) return std::unexpected(t.error());
            stored.push_back(StoredBar{
                *t, Bar{format_mt_time(*t), row.real(1), row.real(2), row.real(3), row.real(4), row.real(5)}});
            return {};
        },
        symbol, timeframe, from, to);
    if (!read) return std::unexpected(read.error());
    return stored;
}

bool same_prices(const Bar& a, const Bar& b) {
    // A NaN on either side differs, which == gives.
    return a.open == b.open && a.high == b.high && a.low == b.low && a.close == b.close && a.volume == b.volume;
}

// Compares one series and answers its present-day bars.
Result<std::vector<Bar>> compare_series(sql::Connection& db, std::string_view symbol, std::string_view timeframe,
                                        const std::vector<Bar>& package_bars, DiffBuilder& builder) {
    std::vector<std::pair<std::int64_t, const Bar*>> timed;
    timed.reserve(package_bars.size());
    for (const Bar& bar : package_bars) {
        if (const auto t = parse_mt_datetime(bar.time)) timed.emplace_back(*t, &bar);
    }
    if (timed.empty()) return std::vector<Bar>();

    auto stored = read_stored_bars(db, symbol, timeframe, timed.front().first, timed.back().first);
    if (!stored) return std::unexpected(stored.error());
    std::unordered_map<std::int64_t, const Bar*> stored_at;
    stored_at.reserve(stored->size());
    for (const StoredBar& s : *stored) stored_at.emplace(s.t, &s.bar);

    PackagePriceDiff& diff = builder.diff();
    const auto counted_before = diff.changed + diff.missing + diff.added;
    std::unordered_set<std::int64_t> package_times;
    package_times.reserve(timed.size());
    for (const auto& [t, bar] : timed) {
        package_times.insert(t);
        const auto found = stored_at.find(t);
        if (found == stored_at.end()) {
            ++diff.missing;
            builder.widen(t);
        } else if (!same_prices(*found->second, *bar)) {
            ++diff.changed;
            builder.widen(t);
        }
    }
    for (const StoredBar& s : *stored) {
        if (package_times.contains(s.t)) continue;
        ++diff.added;
        builder.widen(s.t);
    }
    if (diff.changed + diff.missing + diff.added > counted_before) {
        diff.series.push_back(fmt::format("{} {}", symbol, timeframe));
    }

    std::vector<Bar> present;
    present.reserve(stored->size());
    for (StoredBar& s : *stored) present.push_back(std::move(s.bar));
    return present;
}

}  // namespace

Result<PackageLoad> load_stored_package(sql::Connection& db, std::string_view kind, std::int64_t owner_id) {
    auto stored = db.query_one(
        "SELECT payload IS NOT NULL FROM experiment_packages WHERE kind = ?1 AND owner_id = ?2 AND state = 'stored'",
        [](const sql::Row& row) { return row.int64(0) != 0; }, kind, owner_id);
    if (!stored) return std::unexpected(stored.error());
    if (!stored->value_or(false)) return PackageLoad(NoStoredPackage{});
    return PackageLoad(UnreadablePackage{"this version of the app can't read stored test prices"});
}

Result<PackagePriceDiff> compare_package_prices(sql::Connection& db, std::string_view symbol,
                                                const ExperimentPackage& package) {
    std::set<std::string, std::less<>> combined;
    for (const SeriesSource& source : package.sources) {
        if (source.source.find(kCombinedMark) != std::string::npos) combined.insert(source.timeframe);
    }

    DiffBuilder builder;
    TestPriceData present;
    present.funds = package.data.funds;
    present.rates = package.data.rates;
    present.digits = package.data.digits;
    auto main = compare_series(db, symbol, package.main_timeframe, package.data.main, builder);
    if (!main) return std::unexpected(main.error());
    present.main = std::move(*main);

    for (const auto& [timeframe, bars] : package.data.further) {
        if (combined.contains(timeframe)) {
            const auto seconds = timeframe_secs(timeframe);
            present.further[timeframe] = seconds ? combine_bars(present.main, *seconds) : std::vector<Bar>();
            continue;
        }
        auto further = compare_series(db, symbol, timeframe, bars, builder);
        if (!further) return std::unexpected(further.error());
        present.further[timeframe] = std::move(*further);
    }

    PackagePriceDiff diff = std::move(builder.diff());
    diff.hash_now = history::sha256_hex(package_data_text(present, package.main_timeframe));
    return diff;
}

Result<std::uint64_t> check_package_prices(sql::Connection& db, std::int64_t now_ms, const PackageLoader& load) {
    auto watermark = history::query_i64(db, kWatermarkSql);
    if (!watermark) return std::unexpected(watermark.error());
    if (*watermark == 0) return 0;

    auto candidates = list_candidates(db, *watermark);
    if (!candidates) return std::unexpected(candidates.error());

    std::uint64_t compared = 0;
    for (const Candidate& candidate : *candidates) {
        // A check made before the package was stored again says nothing about it.
        const bool check_current = candidate.log_id && candidate.checked_ms &&
                                   *candidate.checked_ms >= candidate.created_ms;
        const std::int64_t since = check_current ? *candidate.log_id : 0;

        auto symbol = package_symbol(db, candidate.kind, candidate.owner_id);
        if (!symbol) return std::unexpected(symbol.error());
        auto changed = relevant_change(db, since, candidate.created_ms, *symbol);
        if (!changed) return std::unexpected(changed.error());

        if (!*changed) {
            auto written = since == 0 ? db.execute(kRecordSameSql, candidate.kind, candidate.owner_id, now_ms,
                                                   *watermark)
                                      : db.execute(kMoveWatermarkSql, candidate.kind, candidate.owner_id,
                                                   *watermark);
            if (!written) return std::unexpected(written.error());
            continue;
        }

        auto loaded = load(db, candidate.kind, candidate.owner_id);
        if (!loaded) return std::unexpected(loaded.error());
        ++compared;
        auto recorded = compare_candidate(db, candidate, now_ms, *watermark, *symbol, *loaded);
        if (!recorded) return std::unexpected(recorded.error());
    }
    return compared;
}

}  // namespace vostrel::bars
