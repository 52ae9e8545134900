#include "agents/bars/price_checks.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "agents/bars/mt_time.hpp"
#include "agents/bars/tests/bar_test_store.hpp"
#include "agents/bars/tests/bar_times.hpp"
#include "agents/history/rows.hpp"

namespace vostrel::bars {
namespace {

using testing::at;
using testing::bar;

// One stored check row as the pass left it.
struct CheckRow {
    std::string state{};
    std::int64_t checked_ms = 0;
    std::int64_t log_id = 0;
    std::int64_t changed = 0, missing = 0, added = 0;
    std::optional<std::int64_t> from_t{}, to_t{};
    std::string series{}, detail{};
    friend bool operator==(const CheckRow&, const CheckRow&) = default;
};

class PriceChecks : public ::testing::Test {
protected:
    sql::Connection& db() { return *guard_; }

    void exec(const std::string& sql) {
        auto done = db().exec(sql);
        ASSERT_TRUE(done) << done.error().message << "\n" << sql;
    }

    void store_bar(std::string_view tf, const Bar& b, std::string_view symbol = "EURUSD") {
        auto done = db().execute("INSERT OR REPLACE INTO bars (symbol, tf, t, open, high, low, close, volume) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                                 symbol, tf, at(b.time), b.open, b.high, b.low, b.close, b.volume);
        ASSERT_TRUE(done) << done.error().message;
    }

    // A logged revision (the ids only grow).
    std::int64_t log_revision(std::string_view symbol, std::int64_t at_ms) {
        auto done = db().execute("INSERT INTO bar_ingest_log (at_ms, symbol, tf, revised) VALUES (?1, ?2, 'H1', 1)",
                                 at_ms, symbol);
        EXPECT_TRUE(done) << done.error().message;
        return db().last_insert_rowid();
    }

    void add_backtest(std::int64_t id, std::string_view symbol) {
        auto done = db().execute("INSERT INTO backtests (id, created_at, name, symbol, tf, config, summary, result) "
                                 "VALUES (?1, 0, 'run', ?2, 'H1', '{}', '{}', '{}')",
                                 id, symbol);
        ASSERT_TRUE(done) << done.error().message;
    }

    void add_package(std::string_view kind, std::int64_t owner_id, std::int64_t created_ms) {
        auto done = db().execute(
            "INSERT OR REPLACE INTO experiment_packages (kind, owner_id, format, sim_version, data_hash, payload, "
            "state, created_ms) VALUES (?1, ?2, 1, 2, '', x'00', 'stored', ?3)",
            kind, owner_id, created_ms);
        ASSERT_TRUE(done) << done.error().message;
    }

    std::optional<CheckRow> check_row(std::string_view kind, std::int64_t owner_id) {
        auto row = db().query_one(
            "SELECT state, checked_ms, log_id, changed, missing, added, from_t, to_t, series, detail "
            "FROM package_data_checks WHERE kind = ?1 AND owner_id = ?2",
            [](const sql::Row& r) {
                return CheckRow{r.text(0),  r.int64(1), r.int64(2),          r.int64(3),          r.int64(4),
                                r.int64(5), r.optional_int64(6), r.optional_int64(7), r.text(8), r.text(9)};
            },
            kind, owner_id);
        EXPECT_TRUE(row) << row.error().message;
        return row ? *row : std::nullopt;
    }

    std::int64_t count_checks() {
        auto n = history::query_i64(db(), "SELECT COUNT(*) FROM package_data_checks");
        EXPECT_TRUE(n);
        return n.value_or(-1);
    }

    // Answers the packages it was given and counts what the pass asked for.
    PackageLoader loader() {
        return [this](sql::Connection&, std::string_view kind, std::int64_t owner_id) -> Result<PackageLoad> {
            loads_.emplace_back(kind, owner_id);
            const auto found = packages_.find({std::string(kind), owner_id});
            if (found == packages_.end()) return PackageLoad(NoStoredPackage{});
            return found->second;
        };
    }

    Result<std::uint64_t> pass(std::int64_t now_ms) { return check_package_prices(db(), now_ms, loader()); }

    history::SharedHistoryStore store_ = testing::memory_history_store();
    history::HistoryStore::Guard guard_ = history::lock_history_db(*store_);
    std::map<std::pair<std::string, std::int64_t>, PackageLoad> packages_;
    std::vector<std::pair<std::string, std::int64_t>> loads_;
};

ExperimentPackage h1_package(std::vector<Bar> main) {
    ExperimentPackage package{.symbol = "EURUSD", .main_timeframe = "H1"};
    package.data.main = std::move(main);
    package.sources.push_back(SeriesSource{"H1", "MetaTrader", package.data.main.size(), "", ""});
    return package;
}

TEST_F(PriceChecks, NothingHappensUntilABarIsRevisedOrDeleted) {
    add_backtest(1, "EURUSD");
    add_package("backtest", 1, 1000);
    exec("INSERT INTO bar_ingest_log (at_ms, symbol, tf, received, duplicates) VALUES (2000, 'EURUSD', 'H1', 5, 1)");
    auto compared = pass(5000);
    ASSERT_TRUE(compared) << compared.error().message;
    EXPECT_EQ(*compared, 0u);
    EXPECT_EQ(count_checks(), 0);
    EXPECT_TRUE(loads_.empty());
}

TEST_F(PriceChecks, PackagesAreLoadedOnlyForRelevantChangesAndOtherwiseKeepTheirVerdict) {
    add_backtest(1, "EURUSD");
    const auto old_revision = log_revision("EURUSD", 500);
    add_package("backtest", 1, 1000);  // stored after the only revision

    // First pass: a 'same' row with the watermark, the package not loaded.
    ASSERT_TRUE(pass(5000));
    EXPECT_TRUE(loads_.empty());
    EXPECT_EQ(check_row("backtest", 1), (CheckRow{.state = "same", .checked_ms = 5000, .log_id = old_revision}));

    // A revision of another symbol moves only the watermark.
    const auto other = log_revision("GBPUSD", 6000);
    auto compared = pass(7000);
    ASSERT_TRUE(compared);
    EXPECT_EQ(*compared, 0u);
    EXPECT_TRUE(loads_.empty());
    EXPECT_EQ(check_row("backtest", 1), (CheckRow{.state = "same", .checked_ms = 5000, .log_id = other}));

    // A revision of its own symbol: loaded and compared against the bars.
    store_bar("H1", bar("2024.01.05 10:00", 1.1, 1.2, 1.0, 1.15));
    store_bar("H1", bar("2024.01.05 11:00", 1.1, 1.2, 1.0, 1.16));
    packages_[{"backtest", 1}] = h1_package({bar("2024.01.05 10:00", 1.1, 1.2, 1.0, 1.15),
                                           bar("2024.01.05 11:00", 1.1, 1.2, 1.0, 1.15)});
    const auto own = log_revision("EURUSD", 8000);
    compared = pass(9000);
    ASSERT_TRUE(compared);
    EXPECT_EQ(*compared, 1u);
    EXPECT_EQ(loads_.size(), 1u);
    EXPECT_EQ(check_row("backtest", 1), (CheckRow{.state = "changed",
                                                  .checked_ms = 9000,
                                                  .log_id = own,
                                                  .changed = 1,
                                                  .from_t = at("2024.01.05 11:00"),
                                                  .to_t = at("2024.01.05 11:00"),
                                                  .series = "EURUSD H1"}));

    // Current watermark: not even listed.
    ASSERT_TRUE(pass(9500));
    EXPECT_EQ(loads_.size(), 1u);
    EXPECT_EQ(check_row("backtest", 1)->checked_ms, 9000);
}

TEST_F(PriceChecks, ChangesBeforeThePackageWasStoredDoNotCount) {
    add_backtest(1, "EURUSD");
    add_package("backtest", 1, 10'000);
    packages_[{"backtest", 1}] = h1_package({});
    // Checked at 2000 with watermark 0 (a stale row from before it was stored again).
    exec("INSERT INTO package_data_checks (kind, owner_id, checked_ms, log_id, state) "
         "VALUES ('backtest', 1, 2000, 0, 'changed')");
    const auto early = log_revision("EURUSD", 5000);
    ASSERT_TRUE(pass(20'000));
    // Handled as if it had no row: a revision at 5000 predates the package.
    EXPECT_TRUE(loads_.empty());
    EXPECT_EQ(check_row("backtest", 1), (CheckRow{.state = "same", .checked_ms = 20'000, .log_id = early}));
}

TEST_F(PriceChecks, RecordsWhatTheLoaderAnswers) {
    // A kind without a symbol is compared for a revision of any symbol, on
    // the bars of the symbol the package names.
    add_package("shadow", 1, 0);
    add_package("portfolio:GBPUSD", 2, 0);
    add_package("walk_forward", 3, 0);
    add_package("backtest", 4, 0);  // its run is gone: any symbol concerns it
    packages_[{"shadow", 1}] = h1_package({bar("2024.01.05 10:00", 1.1, 1.2, 1.0, 1.15)});
    packages_[{"portfolio:GBPUSD", 2}] = PackageLoad(UnreadablePackage{"written by a newer version"});
    log_revision("USDJPY", 100);

    auto compared = pass(1000);
    ASSERT_TRUE(compared) << compared.error().message;
    // portfolio:GBPUSD is not concerned by USDJPY; walk_forward 3 has no row in
    // walk_forwards, so neither has a symbol and both are loaded.
    EXPECT_EQ(*compared, 3u);
    EXPECT_EQ(check_row("shadow", 1), (CheckRow{.state = "changed",
                                               .checked_ms = 1000,
                                               .log_id = 1,
                                               .missing = 1,
                                               .from_t = at("2024.01.05 10:00"),
                                               .to_t = at("2024.01.05 10:00"),
                                               .series = "EURUSD H1"}));
    EXPECT_EQ(check_row("portfolio:GBPUSD", 2)->state, "same");
    EXPECT_EQ(check_row("walk_forward", 3), std::nullopt);  // nothing stored: nothing written
    EXPECT_EQ(check_row("backtest", 4), std::nullopt);

    log_revision("GBPUSD", 2000);
    compared = pass(3000);
    ASSERT_TRUE(compared);
    EXPECT_EQ(check_row("portfolio:GBPUSD", 2),
              (CheckRow{.state = "unreadable",
                        .checked_ms = 3000,
                        .log_id = 2,
                        .detail = "written by a newer version"}));
}

TEST_F(PriceChecks, ComparesEverySeriesAndRebuildsCombinedOnes) {
    ExperimentPackage package = h1_package({bar("2024.01.05 08:00", 1.0, 1.3, 0.9, 1.1, 10),
                                            bar("2024.01.05 09:00", 1.1, 1.4, 1.0, 1.2, 20),
                                            bar("2024.01.05 10:00", 1.2, 1.5, 1.1, 1.3, 30)});
    package.data.further["H4"] = combine_bars(package.data.main, 14400);
    package.data.further["D1"] = {bar("2024.01.05 00:00", 1.0, 1.5, 0.9, 1.3, 60)};
    package.data.funds = {FundsPoint{19727, 1.5, 0.25}};
    package.sources.push_back(SeriesSource{"D1", "MetaTrader", 1, "", ""});
    package.sources.push_back(SeriesSource{"H4", "MetaTrader, combined from the H1 bars", 1, "", ""});
    for (const Bar& b : package.data.main) store_bar("H1", b);
    store_bar("D1", package.data.further["D1"].front());
    store_bar("H4", bar("2024.01.05 08:00", 9, 9, 9, 9));  // a differing stored copy is never compared

    // Today's history equals the package: nothing differs, same fingerprint.
    auto same = compare_package_prices(db(), "EURUSD", package);
    ASSERT_TRUE(same) << same.error().message;
    EXPECT_EQ(*same, (PackagePriceDiff{.hash_now = history::sha256_hex(package_data_text(package.data, "H1"))}));

    // One H1 bar gone, one D1 bar revised, one H1 bar added inside the range.
    exec("DELETE FROM bars WHERE tf = 'H1' AND t = " + std::to_string(at("2024.01.05 09:00")));
    store_bar("H1", bar("2024.01.05 09:30", 1.1, 1.4, 1.0, 1.2));
    store_bar("D1", bar("2024.01.05 00:00", 1.0, 1.5, 0.9, 1.3, 61));
    store_bar("H1", bar("2024.01.05 11:00", 1.1, 1.4, 1.0, 1.2));  // past the package's range: not read
    auto diff = compare_package_prices(db(), "EURUSD", package);
    ASSERT_TRUE(diff) << diff.error().message;
    EXPECT_EQ(diff->changed, 1u);
    EXPECT_EQ(diff->missing, 1u);
    EXPECT_EQ(diff->added, 1u);
    EXPECT_EQ(diff->from_t, at("2024.01.05 00:00"));
    EXPECT_EQ(diff->to_t, at("2024.01.05 09:30"));
    EXPECT_EQ(diff->series, (std::vector<std::string>{"EURUSD H1", "EURUSD D1"}));

    TestPriceData today = package.data;
    today.main = {package.data.main[0], bar("2024.01.05 09:30", 1.1, 1.4, 1.0, 1.2), package.data.main[2]};
    today.further["H4"] = combine_bars(today.main, 14400);
    today.further["D1"] = {bar("2024.01.05 00:00", 1.0, 1.5, 0.9, 1.3, 61)};
    EXPECT_EQ(diff->hash_now, history::sha256_hex(package_data_text(today, "H1")));
}

TEST_F(PriceChecks, TheBuiltInReaderTellsStoredFromAbsentPackages) {
    add_package("backtest", 1, 0);
    add_package("backtest", 2, 0);
    exec("UPDATE experiment_packages SET state = 'deleted', payload = NULL WHERE owner_id = 2");
    const auto load = [&](std::int64_t owner) {
        auto loaded = load_stored_package(db(), "backtest", owner);
        EXPECT_TRUE(loaded);
        return loaded ? loaded->index() : std::variant_npos;
    };
    EXPECT_EQ(load(1), 1u);  // unreadable
    EXPECT_EQ(load(2), 0u);  // nothing stored
    EXPECT_EQ(load(3), 0u);
}

}  // namespace
}  // namespace vostrel::bars
