#include "agents/history/upgrade_checks.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "agents/history/migrate.hpp"
#include "agents/history/migration_scripts.hpp"
#include "agents/history/rows.hpp"
#include "core/log.hpp"

namespace vostrel::history {
namespace {

// The real steps up to `version` (with their hooks) on a fresh database.
sql::Connection database_at(int version) {
    auto db = sql::Connection::open(":memory:");
    if (!db) throw std::runtime_error("test database");
    const MigrationPlan real = history_migration_plan();
    const MigrationPlan upto{
        .script = [&](int step) { return step <= version ? real.script(step) : std::string_view("SELECT 1;"); },
        .hooks = [&](int step) { return step <= version ? real.hooks(step) : nullptr; },
    };
    if (auto done = migrate_history(*db, 0, upto); !done) throw std::runtime_error(done.error().message);
    if (!db->set_user_version(version)) throw std::runtime_error("version");
    return std::move(*db);
}

// The real plan with text added to the end of one step's script.
MigrationPlan with_extra(int changed_step, std::string extra) {
    MigrationPlan real = history_migration_plan();
    auto scripts = std::make_shared<std::string>();
    return MigrationPlan{
        .script = [real, changed_step, extra, scripts](int step) -> std::string_view {
            if (step != changed_step) return real.script(step);
            *scripts = std::string(real.script(step)) + "\n" + extra;
            return *scripts;
        },
        .hooks = real.hooks,
    };
}

// As the opening runs the steps: with foreign keys off, restored after.
Result<void> migrate(sql::Connection& db, std::int64_t from, const MigrationPlan& plan = history_migration_plan()) {
    if (auto off = db.exec("PRAGMA foreign_keys = OFF;"); !off) return off;
    auto migrated = migrate_history(db, from, plan);
    if (auto on = db.exec("PRAGMA foreign_keys = ON;"); !on) return on;
    return migrated;
}

std::int64_t count(sql::Connection& db, const std::string& sql) { return query_i64(db, sql).value(); }

bool has_column(sql::Connection& db, const std::string& table, const std::string& column) {
    return count(db, "SELECT COUNT(*) FROM pragma_table_info('" + table + "') WHERE name = '" + column + "'") == 1;
}

TEST(HistoryUpgradeChecks, RenderTheirPicturesAsStructures) {
    const RekeyCounts counts{.rows = {{"closed_trades", 3}, {"memory", 0}},
                             .net_cents = -1250,
                             .orphans = {{"journal_entries", 1}},
                             .day_ids = 6,
                             .fk_violations = 0};
    EXPECT_EQ(render(counts),
              "RekeyCounts { rows: [(\"closed_trades\", 3), (\"memory\", 0)], net_cents: -1250, "
              "orphans: [(\"journal_entries\", 1)], day_ids: 6, fk_violations: 0 }");
    EXPECT_EQ(render(std::vector<RadarTableCounts>{{"radar_scans", 2, 3, 4100}, {"radar_candidates", 0, 0, 0}}),
              "[(\"radar_scans\", 2, 3, 4100), (\"radar_candidates\", 0, 0, 0)]");
}

// Three closed trades with journal work, one journal row of a trade that is
// not a closed trade, and a trading day.
constexpr std::string_view kTradesAt43 = R"sql(
INSERT INTO closed_trades (ticket, symbol, side, lots, open_price, close_price, profit, swap, commission,
                           open_ms, close_ms, seen_ms)
VALUES (101, 'EURUSD', 'buy', 0.1, 1.1, 1.2, 10.25, -0.5, -0.7, 1000, 2000, 2000),
       (102, 'GBPUSD', 'sell', 0.2, 1.3, 1.2, 20.0, 0, 0, 3000, 4000, 4000),
       (103, 'XAUUSD', 'buy', 0.01, 2000, 1990, -10.0, 0, -0.1, 5000, 6000, 6000);
INSERT INTO journal_entries (ticket, updated_ms) VALUES (101, 1), (102, 1), (999, 1);
INSERT INTO journal_entry_tags (ticket, tag_id, state, origin) VALUES (101, 1, 'yes', 'trader');
INSERT INTO trading_days (account, day, created_ms, updated_ms) VALUES ('12345', '2025-01-02', 1, 1);
)sql";

sql::Connection trades_at_43() {
    auto db = database_at(43);
    if (!db.exec(kTradesAt43)) throw std::runtime_error("fixture");
    return db;
}

class HistoryAccountUpgrade : public ::testing::Test {
protected:
    sql::Connection db_ = trades_at_43();
};

TEST_F(HistoryAccountUpgrade, RekeysTheTradesKeepsTheJournalAndDropsTheOldTable) {
    ASSERT_TRUE(migrate(db_, 43, with_extra(44, "")));
    EXPECT_EQ(db_.user_version(), kHistorySchemaVersion);
    EXPECT_EQ(count(db_, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'closed_trades_v43'"), 0);
    EXPECT_EQ(count(db_, "SELECT COUNT(*) FROM closed_trades WHERE id = ext_id AND account_id = 1 "
                         "AND ext_kind = 'legacy'"),
              3);
    EXPECT_EQ(count(db_, "SELECT COUNT(*) FROM journal_entries WHERE trade_id IN (101, 102, 999)"), 3);
    EXPECT_EQ(count(db_, "SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '%\\_v43%' ESCAPE '\\'"), 0);
}

struct BrokenUpgrade {
    std::string name;
    std::string extra_sql;
    std::string expected_problems;  // what follows "check failed: ", up to the first "(" of a counts problem
};

TEST(HistoryAccountUpgradeCheck, FailsItsStepWhenTheRebuildLostOrChangedAnything) {
    const std::vector<BrokenUpgrade> cases = {
        {"a lost trade", "DELETE FROM closed_trades WHERE id = 103;", "counts or totals changed ("},
        {"a changed symbol", "UPDATE closed_trades SET symbol = 'EURJPY' WHERE id = 101;", "1 trade changed identity"},
        {"a changed external id and close time",
         "UPDATE closed_trades SET ext_id = 1 WHERE id = 101; UPDATE closed_trades SET close_ms = 1 WHERE id = 102;",
         "2 trades changed identity"},
        {"a new broken reference", "UPDATE journal_entry_tags SET tag_id = 999;", "counts or totals changed ("},
    };
    for (const auto& c : cases) {
        auto db = trades_at_43();
        const auto failed = migrate(db, 43, with_extra(44, c.extra_sql));
        ASSERT_FALSE(failed) << c.name;
        EXPECT_EQ(failed.error().code, kUpgradeAbortCode);
        const std::string prefix = "the account upgrade's check failed: " + c.expected_problems;
        EXPECT_TRUE(failed.error().message.starts_with(prefix)) << c.name << ": " << failed.error().message;
        // Nothing of the step remains: the ticket-keyed tables are as they were.
        EXPECT_EQ(db.user_version(), 43) << c.name;
        EXPECT_TRUE(has_column(db, "closed_trades", "ticket")) << c.name;
        EXPECT_TRUE(has_column(db, "journal_entry_tags", "ticket")) << c.name;
        EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'trading_accounts'"), 0) << c.name;
    }
}

TEST_F(HistoryAccountUpgrade, PutsTheCountsProblemBeforeTheIdentityProblem) {
    const auto failed = migrate(
        db_, 43,
        with_extra(44, "DELETE FROM closed_trades WHERE id = 103; UPDATE closed_trades SET symbol = 'X' WHERE id = 102;"));
    ASSERT_FALSE(failed);
    const std::string& message = failed.error().message;
    EXPECT_NE(message.find("(RekeyCounts { rows: [(\"closed_trades\", 3), (\"journal_entries\", 3), "
                           "(\"journal_entry_tags\", 1), "),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("net_cents: 1895, orphans: [(\"journal_entries\", 1), (\"journal_entry_tags\", 0), "),
              std::string::npos)
        << message;
    EXPECT_NE(message.find(" \u2192 RekeyCounts { rows: [(\"closed_trades\", 2), "), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with("fk_violations: 0 }); 1 trade changed identity")) << message;
}

// A setup with two scans and one candidate.
constexpr std::string_view kRadarAt60 = R"sql(
INSERT INTO radar_setups (id, created_ms, updated_ms) VALUES (1, 1, 1);
INSERT INTO radar_revisions (id, setup_id, revision, created_ms, name, timeframe, conditions, scope, fingerprint)
VALUES (1, 1, 1, 1, 'breakout', 'H1', '[]', '{}', 'f');
INSERT INTO radar_scans (id, setup_id, revision_id, trigger, started_ms, finished_ms, account_id, status)
VALUES (4, 1, 1, 'manual', 1000, 1001, 1, 'ok'), (9, 1, 1, 'monitor', 2000, 2001, 1, 'ok');
INSERT INTO radar_candidates (id, event_key, setup_id, revision_id, fingerprint, scan_id, trigger, account_id,
                              symbol, requested_symbol, timeframe, bar_secs, bar_time, observed_ms, evidence,
                              state_ms)
VALUES (7, 'k7', 1, 1, 'f', 4, 'manual', 1, 'EURUSD', 'EURUSD', 'H1', 3600, '2025.01.01 01:00', 1, '{}', 1);
)sql";

sql::Connection radar_at_60() {
    auto db = database_at(60);
    if (!db.exec(kRadarAt60)) throw std::runtime_error("fixture");
    return db;
}

class HistoryRadarUpgrade : public ::testing::Test {
protected:
    sql::Connection db_ = radar_at_60();
};

TEST_F(HistoryRadarUpgrade, RebuildsTheRadarTablesWithEveryRow) {
    ASSERT_TRUE(migrate(db_, 60, with_extra(61, "")));
    EXPECT_EQ(db_.user_version(), kHistorySchemaVersion);
    EXPECT_EQ(count(db_, "SELECT COUNT(*) FROM radar_scans WHERE source = 'broker'"), 2);
    EXPECT_EQ(count(db_, "SELECT COUNT(*) FROM radar_candidates WHERE id = 7"), 1);
}

TEST(HistoryRadarUpgradeCheck, FailsOnChangedRowsOrNewBrokenReferencesButAcceptsFewer) {
    struct Case {
        std::string before_sql;  // run on the fixture with foreign keys off
        std::string extra_sql;   // added to the step's script
        std::string expected;    // empty: the step passes
    };
    const std::vector<Case> cases = {
        {"", "DELETE FROM radar_scans WHERE id = 9;",
         "the Radar upgrade's check failed: rows changed ([(\"radar_scans\", 2, 13, 3006), (\"radar_candidates\", 1, "
         "7, 3603)] \u2192 [(\"radar_scans\", 1, 4, 1003), (\"radar_candidates\", 1, 7, 3603)])"},
        {"", "UPDATE radar_scans SET revision_id = 5 WHERE id = 9;",
         "the Radar upgrade's check failed: rows changed ([(\"radar_scans\", 2, 13, 3006), (\"radar_candidates\", 1, "
         "7, 3603)] \u2192 [(\"radar_scans\", 2, 13, 3010), (\"radar_candidates\", 1, 7, 3603)]); "
         "1 more broken reference"},
        // A reference that was broken before and is mended by the step is fine.
        {"INSERT INTO radar_scans (id, setup_id, revision_id, trigger, started_ms, finished_ms, account_id, status) "
         "VALUES (12, 8, 8, 'manual', 0, 0, 1, 'ok');",
         "INSERT INTO radar_setups (id, created_ms, updated_ms, source) VALUES (8, 1, 1, 'broker');"
         "INSERT INTO radar_revisions (id, setup_id, revision, created_ms, name, timeframe, conditions, scope, "
         "fingerprint) VALUES (8, 8, 1, 1, 'n', 'H1', '[]', '{}', 'f');",
         ""},
    };
    for (const auto& c : cases) {
        auto db = radar_at_60();
        ASSERT_TRUE(db.exec("PRAGMA foreign_keys = OFF;" + c.before_sql + "PRAGMA foreign_keys = ON;"));
        const auto result = migrate(db, 60, with_extra(61, c.extra_sql));
        if (c.expected.empty()) {
            EXPECT_TRUE(result) << c.extra_sql << ": " << result.error().message;
            continue;
        }
        ASSERT_FALSE(result) << c.extra_sql;
        EXPECT_EQ(result.error().message, c.expected);
        EXPECT_EQ(db.user_version(), 60);
        EXPECT_FALSE(has_column(db, "radar_setups", "source"));
    }
}

// Keeps every record logged while it exists.
class CapturedLog {
public:
    CapturedLog() : previous_(log::install_sink(std::make_shared<Sink>(*this))) {}
    ~CapturedLog() { log::install_sink(previous_); }
    std::vector<log::Record> records() const {
        std::lock_guard lock(mutex_);
        return records_;
    }

private:
    class Sink final : public log::Sink {
    public:
        explicit Sink(CapturedLog& owner) : owner_(owner) {}
        void write(const log::Record& record) override {
            std::lock_guard lock(owner_.mutex_);
            owner_.records_.push_back(record);
        }

    private:
        CapturedLog& owner_;
    };
    mutable std::mutex mutex_;
    std::vector<log::Record> records_;
    std::shared_ptr<log::Sink> previous_;
};

TEST(HistoryLaterUpgrades, PassANewDatabaseAndReportTheEmptyRecovery) {
    const CapturedLog captured;
    auto db = database_at(0);
    ASSERT_TRUE(migrate(db, 0));
    EXPECT_EQ(db.user_version(), kHistorySchemaVersion);
    bool reported = false;
    for (const auto& record : captured.records()) {
        if (record.target == "strategies" && record.level == log::Level::info &&
            record.message.starts_with("closure backfill: Counts { proposals: 0, rule_entries: 0, ") &&
            record.message.ends_with("playbook_reviews_untouched: 0, pieces_linked: 0 }")) {
            reported = true;
        }
    }
    EXPECT_TRUE(reported);
}

TEST(HistoryLaterUpgrades, StopAtTheirStepWhenThereAreRecordsToConvert) {
    struct Case {
        int version;
        std::string records;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {47, "INSERT INTO rules (created_at, name, config) VALUES (1, 'a', '{}');",
         "1 own rule needs to be recorded as a rule version, which this version of the app cannot do yet"},
        {47, "INSERT INTO rules (created_at, name, config) VALUES (1, 'a', '{}'), (1, 'b', '{}');",
         "2 own rules need to be recorded as rule versions, which this version of the app cannot do yet"},
        {63,
         "INSERT INTO closed_trades (id, account_id, ext_kind, ext_id, symbol, side, lots, open_price, close_price, "
         "profit, open_ms, close_ms, seen_ms, position_id, deal_id) VALUES "
         "(10, 1, 'mt5_close', 500, 'EURUSD', 'buy', 1, 1.1, 1.2, 5, 1, 9, 9, 500, NULL), "
         "(11, 1, 'mt5_close', 600, 'EURUSD', 'buy', 1, 1.1, 1.2, 5, 1, 9, 9, 500, 600);",
         "1 closed trade needs an identity review, which this version of the app cannot do yet"},
        {65,
         "INSERT INTO proposals (created_at, kind, symbol, side, confidence, rationale, expires_at, status) VALUES "
         "(1, 'open', 'EURUSD', 'buy', 'high', 'r', 2, 'executed'), (1, 'open', 'EURUSD', 'buy', 'high', 'r', 2, "
         "'executed');",
         "2 executed ideas need the strategy entry recovery, which this version of the app cannot do yet"},
    };
    for (const auto& c : cases) {
        auto db = database_at(c.version);
        ASSERT_TRUE(db.exec(c.records)) << c.records;
        const auto failed = migrate(db, c.version);
        ASSERT_FALSE(failed) << c.expected;
        EXPECT_EQ(failed.error().message, c.expected);
        EXPECT_EQ(db.user_version(), c.version);
    }
}

}  // namespace
}  // namespace vostrel::history
