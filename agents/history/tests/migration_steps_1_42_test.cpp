#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "agents/history/migration_scripts.hpp"
#include "core/sqlite.hpp"

namespace vostrel::history {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// What each step adds to the schema: new tables, new indexes, and columns
// ("table.column") added to tables that already exist.
struct StepManifest {
    int step;
    std::vector<std::string> tables;
    std::vector<std::string> indexes;
    std::vector<std::string> columns;
};

const std::vector<StepManifest>& manifest() {
    static const std::vector<StepManifest> steps{
        {1, {"briefs"}, {"idx_briefs_day"}, {}},
        {2,
         {"feeds", "news_items", "news_analysis", "news_reactions"},
         {"idx_news_status", "idx_news_published"},
         {}},
        {3, {"reviews"}, {}, {}},
        {4, {"chat_messages", "proposals"}, {"idx_proposals_status"}, {}},
        {5, {}, {}, {"proposals.sl_price", "proposals.tp_price"}},
        {6, {"deep_dives"}, {"idx_deep_dives_symbol"}, {"briefs.market"}},
        {7, {"memory"}, {"idx_memory_symbol"}, {}},
        {8, {"app_log"}, {"idx_app_log_level"}, {}},
        {9, {"bars", "bar_series", "backtests"}, {"idx_backtests_symbol"}, {}},
        {10, {"calendar_events"}, {}, {}},
        {11, {}, {}, {"deep_dives.research"}},
        {12, {}, {}, {"proposals.auto_note"}},
        {13, {"llm_usage"}, {"llm_usage_at"}, {}},
        {14, {"managed_trades"}, {}, {}},
        {15, {"closed_trades"}, {"idx_closed_trades_close"}, {}},
        {16, {}, {}, {"proposals.quality", "proposals.quality_note", "proposals.slippage_points"}},
        {17,
         {"proposal_outcomes", "app_kv"},
         {},
         {"proposals.entry_price", "proposals.entry_spread", "proposals.entry_bt"}},
        {18,
         {},
         {},
         {"proposals.probability", "proposals.hold_hours", "proposals.invalidation",
          "proposals.cost_pct_r", "proposals.rule_fired", "proposals.rule_note",
          "proposals.prompt_version", "proposals.model"}},
        {19, {"backtest_trials"}, {"idx_backtest_trials_sym"}, {}},
        {20,
         {"spread_samples"},
         {},
         {"proposals.fill_price", "proposals.exec_spread_points", "proposals.shortfall_points"}},
        {21,
         {"price_watches", "cot_reports", "yields", "paper_signals"},
         {"idx_paper_open"},
         {"proposals.probability_adjusted"}},
        {22, {"journal_tags", "journal_entries", "journal_entry_tags"}, {}, {}},
        {23,
         {"journal_images"},
         {"idx_journal_images_ticket"},
         {"journal_entries.mfe_r", "journal_entries.mae_r", "journal_entries.picture_ms"}},
        {24, {"rules"}, {}, {"paper_signals.rule_id"}},
        {25, {"chat_attachments"}, {"idx_chat_attachments_message"}, {}},
        {26, {}, {}, {"proposals.lead_view", "proposals.lead_note"}},
        {27, {"support_tickets"}, {}, {}},
        {28, {"announcements_read"}, {}, {}},
        {29, {"trade_presets", "trade_rule_trades"}, {"idx_trade_rule_trades_open"}, {}},
        {30, {"challenges"}, {"idx_challenges_run"}, {}},
        {31,
         {"price_alerts", "price_alert_fires"},
         {"idx_price_alerts_status", "idx_price_alert_fires_at"},
         {}},
        {32, {"replay_sessions"}, {}, {}},
        {33, {"companion_messages"}, {}, {}},
        {34, {}, {}, {"companion_messages.source"}},
        {35,
         {"playbooks", "playbook_versions", "playbook_rules", "journal_trade_playbooks",
          "journal_rule_answers"},
         {"idx_playbook_versions_pb", "idx_journal_trade_playbooks_version"},
         {}},
        {36, {"filter_presets"}, {"idx_closed_trades_open", "idx_closed_trades_symbol"}, {}},
        {37, {"trade_review_progress"}, {}, {}},
        {38,
         {"strategy_lineages", "strategy_drafts", "strategy_explanations"},
         {"idx_strategy_drafts_lineage", "idx_backtests_draft"},
         {"backtests.draft_id"}},
        {39, {"companion_actions", "companion_reminders"}, {"idx_companion_actions_at"}, {}},
        {40,
         {"pretrade_checks", "trade_fills", "companion_moods"},
         {"idx_pretrade_checks_ticket", "idx_pretrade_checks_at", "idx_trade_fills_at"},
         {}},
        {41, {}, {}, {"strategy_drafts.resolutions"}},
        {42,
         {"trading_days", "trading_day_plans", "trading_day_plan_playbooks", "trading_day_notes",
          "trading_day_reviews", "trading_day_summaries"},
         {"idx_trading_day_plans_day", "idx_trading_day_plan_playbooks_version",
          "idx_trading_day_notes_day", "idx_trading_day_reviews_day",
          "idx_trading_day_summaries_day"},
         {}},
    };
    return steps;
}

using SchemaObject = std::pair<std::string, std::string>;  // type, name

class MigrationSteps1To42 : public ::testing::Test {
protected:
    void SetUp() override {
        auto opened = sql::Connection::open(":memory:");
        ASSERT_TRUE(opened) << opened.error().message;
        db_.emplace(std::move(*opened));
    }

    // Runs scripts first..last (1-based, inclusive).
    void apply(int first, int last) {
        const auto scripts = migration_scripts_1_to_42();
        for (int step = first; step <= last; ++step) {
            auto applied = db_->exec(scripts[step - 1]);
            ASSERT_TRUE(applied) << "step " << step << ": " << applied.error().message;
        }
    }

    // Tables, indexes and triggers, without SQLite's own bookkeeping objects.
    std::set<SchemaObject> objects() {
        std::set<SchemaObject> found;
        EXPECT_TRUE(db_->query_all(
            "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
            [&](const sql::Row& row) { found.emplace(row.text(0), row.text(1)); }));
        return found;
    }

    bool has_column(const std::string& table, const std::string& column) {
        return int64("SELECT COUNT(*) FROM pragma_table_info(?1) WHERE name = ?2", table, column) ==
               1;
    }

    template <class... Args>
    std::int64_t int64(std::string_view query, const Args&... args) {
        auto value = db_->query_one(
            query, [](const sql::Row& row) { return row.int64(0); }, args...);
        EXPECT_TRUE(value) << value.error().message;
        return value && *value ? **value : -1;
    }

    std::vector<std::string> texts(std::string_view query) {
        std::vector<std::string> found;
        EXPECT_TRUE(
            db_->query_all(query, [&](const sql::Row& row) { found.push_back(row.text(0)); }));
        return found;
    }

    std::optional<sql::Connection> db_;
};

TEST_F(MigrationSteps1To42, EachStepAddsExactlyItsTablesIndexesAndColumns) {
    ASSERT_EQ(migration_scripts_1_to_42().size(), 42u);
    ASSERT_EQ(manifest().size(), 42u);

    for (const StepManifest& expected : manifest()) {
        SCOPED_TRACE("step " + std::to_string(expected.step));
        for (const std::string& added : expected.columns) {
            const auto dot = added.find('.');
            EXPECT_FALSE(has_column(added.substr(0, dot), added.substr(dot + 1)))
                << added << " exists before its step";
        }

        const auto before = objects();
        apply(expected.step, expected.step);
        const auto after = objects();

        std::set<SchemaObject> created;
        for (const auto& object : after) {
            if (!before.contains(object)) created.insert(object);
        }
        std::set<SchemaObject> wanted;
        for (const auto& table : expected.tables) wanted.emplace("table", table);
        for (const auto& index : expected.indexes) wanted.emplace("index", index);
        EXPECT_EQ(created, wanted);
        EXPECT_EQ(after.size(), before.size() + created.size()) << "an object was dropped";

        for (const std::string& added : expected.columns) {
            const auto dot = added.find('.');
            EXPECT_TRUE(has_column(added.substr(0, dot), added.substr(dot + 1))) << added;
        }
    }

    EXPECT_THAT(texts("PRAGMA integrity_check"), ElementsAreArray({"ok"}));
    EXPECT_EQ(int64("SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
}

TEST_F(MigrationSteps1To42, KeysAndStorageFollowTheTablesKind) {
    apply(1, 42);

    // Natural composite keys live without a row id.
    EXPECT_THAT(texts("SELECT name FROM pragma_table_list WHERE wr = 1 ORDER BY name"),
                ElementsAreArray({"bars", "calendar_events", "cot_reports", "yields"}));

    // Record ids that are never handed out twice, also after deletes.
    EXPECT_THAT(
        texts("SELECT name FROM sqlite_master WHERE type = 'table' AND sql LIKE '%AUTOINCREMENT%' "
              "ORDER BY name"),
        ElementsAreArray({"app_log",
                          "backtest_trials",
                          "backtests",
                          "briefs",
                          "challenges",
                          "chat_attachments",
                          "chat_messages",
                          "companion_actions",
                          "companion_messages",
                          "companion_moods",
                          "companion_reminders",
                          "deep_dives",
                          "feeds",
                          "filter_presets",
                          "journal_images",
                          "journal_tags",
                          "memory",
                          "news_items",
                          "paper_signals",
                          "playbook_rules",
                          "playbook_versions",
                          "playbooks",
                          "pretrade_checks",
                          "price_alert_fires",
                          "price_watches",
                          "proposals",
                          "replay_sessions",
                          "reviews",
                          "rules",
                          "strategy_drafts",
                          "strategy_explanations",
                          "strategy_lineages",
                          "trade_presets",
                          "trading_day_notes",
                          "trading_day_plans",
                          "trading_day_reviews",
                          "trading_day_summaries",
                          "trading_days"}));

    // Only open paper trades are indexed.
    EXPECT_EQ(int64("SELECT \"partial\" FROM pragma_index_list('paper_signals') "
                    "WHERE name = 'idx_paper_open'"),
              1);
}

// The account upgrade renames `ticket` to `trade_id` in these tables and reads
// the first closed-trade table by ticket; trading days move from a login to
// an account. The earlier form must be exactly what that upgrade expects.
TEST_F(MigrationSteps1To42, TradeRecordsAreKeyedByTicketBeforeAccountsExist) {
    apply(1, 42);
    for (const char* table :
         {"closed_trades", "journal_entries", "journal_entry_tags", "journal_images",
          "journal_trade_playbooks", "journal_rule_answers", "trade_review_progress"}) {
        EXPECT_TRUE(has_column(table, "ticket")) << table;
        EXPECT_FALSE(has_column(table, "trade_id")) << table;
    }
    for (const char* table : {"managed_trades", "trade_rule_trades", "pretrade_checks",
                              "trade_fills", "proposals", "closed_trades"}) {
        EXPECT_FALSE(has_column(table, "account_id")) << table;
    }
    EXPECT_TRUE(has_column("trading_days", "account"));
    EXPECT_FALSE(has_column("trading_days", "account_id"));
    EXPECT_EQ(int64("SELECT pk FROM pragma_table_info('closed_trades') WHERE name = 'ticket'"), 1);
}

TEST_F(MigrationSteps1To42, BuiltInJournalTagsAndTradePresetsAreSeeded) {
    apply(1, 42);

    EXPECT_THAT(
        texts("SELECT kind || ':' || name FROM journal_tags "
              "WHERE builtin = 1 AND archived = 0 ORDER BY id"),
        ElementsAreArray({"setup:breakout", "setup:pullback in trend", "setup:range fade",
                          "setup:reversal", "setup:news trade", "setup:carry or swing",
                          "setup:trend rule", "mistake:entered early", "mistake:chased the entry",
                          "mistake:no stop loss", "mistake:moved the stop further",
                          "mistake:closed early", "mistake:held too long", "mistake:oversized",
                          "mistake:revenge trade", "mistake:traded through news",
                          "mistake:outside my sessions", "mistake:broke a rule"}));
    EXPECT_EQ(int64("SELECT COUNT(*) FROM journal_tags WHERE id BETWEEN 1 AND 18"), 18);

    EXPECT_THAT(texts("SELECT name FROM trade_presets WHERE created_at = 0 ORDER BY id"),
                ElementsAreArray({"Standard", "Breakeven only"}));
    EXPECT_THAT(
        texts("SELECT rules FROM trade_presets ORDER BY id"),
        ElementsAreArray(
            {R"({"breakeven":true,"be_at":1,"be_unit":"r","be_buffer_points":10,"trail":"atr",)"
             R"("trail_from_r":2,"trail_atr":2,"trail_tf":"H1","partial1_r":2,"partial1_pct":50,)"
             R"("be_after_partial":true})",
             R"({"breakeven":true,"be_at":1,"be_unit":"r","be_buffer_points":10,"trail":"off"})"}));
    EXPECT_EQ(int64("SELECT COUNT(*) FROM trade_presets WHERE json_valid(rules)"), 2);
}

TEST_F(MigrationSteps1To42, ConstraintsRefuseWhatTheTablesForbid) {
    apply(1, 42);
    ASSERT_TRUE(db_->exec(R"sql(
        INSERT INTO playbooks (created_ms, updated_ms) VALUES (1, 1);
        INSERT INTO playbook_versions (playbook_id, version, name, created_ms)
            VALUES (1, 1, 'p', 1);
        INSERT INTO trading_days (account, day, created_ms, updated_ms)
            VALUES ('7', '2025-03-03', 1, 1);
        INSERT INTO filter_presets (name, schema, conditions, created_ms, updated_ms)
            VALUES ('Losers', 1, '{}', 1, 1);
        INSERT INTO bars (symbol, tf, t, open, high, low, close)
            VALUES ('EURUSD', 'H1', 0, 1, 1, 1, 1);
    )sql"));

    struct Case {
        const char* what;
        const char* statement;
        const char* refusal;  // empty: accepted
    };
    const std::vector<Case> cases{
        {"tag names are unique per kind",
         "INSERT INTO journal_tags (kind, name) VALUES ('setup', 'breakout')",
         "UNIQUE constraint failed: journal_tags.kind, journal_tags.name"},
        {"tag names compare case-sensitively",
         "INSERT INTO journal_tags (kind, name) VALUES ('setup', 'Breakout')", ""},
        {"the same name under the other kind",
         "INSERT INTO journal_tags (kind, name) VALUES ('mistake', 'breakout')", ""},
        {"a tag must exist to be attached",
         "INSERT INTO journal_entry_tags (ticket, tag_id, state, origin) "
         "VALUES (5, 999, 'confirmed', 'trader')",
         "FOREIGN KEY constraint failed"},
        {"filter preset names ignore letter case",
         "INSERT INTO filter_presets (name, schema, conditions, created_ms, updated_ms) "
         "VALUES ('LOSERS', 1, '{}', 2, 2)",
         "UNIQUE constraint failed: filter_presets.name"},
        {"one trading day per login and date",
         "INSERT INTO trading_days (account, day, created_ms, updated_ms) "
         "VALUES ('7', '2025-03-03', 2, 2)",
         "UNIQUE constraint failed: trading_days.account, trading_days.day"},
        {"the same date under another login",
         "INSERT INTO trading_days (account, day, created_ms, updated_ms) "
         "VALUES ('8', '2025-03-03', 2, 2)",
         ""},
        {"a plan belongs to an existing day",
         "INSERT INTO trading_day_plans "
         "(day_id, version, content, committed_ms, after_trading, after_day_end) "
         "VALUES (42, 1, '{}', 1, 'no', 'no')",
         "FOREIGN KEY constraint failed"},
        {"playbook versions are numbered once per playbook",
         "INSERT INTO playbook_versions (playbook_id, version, name, created_ms) "
         "VALUES (1, 1, 'q', 2)",
         "UNIQUE constraint failed: playbook_versions.playbook_id, playbook_versions.version"},
        {"one bar per series and time",
         "INSERT INTO bars (symbol, tf, t, open, high, low, close) "
         "VALUES ('EURUSD', 'H1', 0, 2, 2, 2, 2)",
         "UNIQUE constraint failed: bars.symbol, bars.tf, bars.t"},
        {"rule names are unique",
         "INSERT INTO rules (created_at, name, config) "
         "VALUES (1, 'Standard', '{}'), (2, 'Standard', '{}')",
         "UNIQUE constraint failed: rules.name"},
        {"preset names are unique",
         "INSERT INTO trade_presets (name, rules, created_at) VALUES ('Standard', '{}', 5)",
         "UNIQUE constraint failed: trade_presets.name"},
        {"a headline is stored once",
         "INSERT INTO news_items (guid, title, fetched_ms, status) "
         "VALUES ('g', 't', 1, 'pending'), ('g', 'u', 2, 'pending')",
         "UNIQUE constraint failed: news_items.guid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto run = db_->exec(c.statement);
        if (std::string(c.refusal).empty()) {
            EXPECT_TRUE(run) << run.error().message;
        } else {
            ASSERT_FALSE(run);
            EXPECT_THAT(run.error().message, HasSubstr(c.refusal));
        }
    }
}

TEST_F(MigrationSteps1To42, RowsWrittenBeforeAColumnExistsReadItsDefault) {
    apply(1, 4);
    ASSERT_TRUE(db_->exec(
        "INSERT INTO proposals (created_at, kind, symbol, side, confidence, rationale, expires_at, "
        "status) VALUES (1, 'open', 'EURUSD', 'BUY', 'high', 'r', 2, 'pending')"));
    apply(5, 33);
    ASSERT_TRUE(db_->exec(
        "INSERT INTO companion_messages (created_at, role, content) VALUES (1, 'user', 'hi')"));
    apply(34, 42);

    EXPECT_EQ(int64("SELECT COUNT(*) FROM proposals WHERE sl_price = 0 AND tp_price = 0 "
                    "AND auto_note IS NULL AND model IS NULL"),
              1);
    EXPECT_THAT(texts("SELECT source FROM companion_messages"), ElementsAreArray({"ai"}));
}

TEST_F(MigrationSteps1To42, KeyValueStepKeepsATableThatAlreadyExists) {
    apply(1, 16);
    ASSERT_TRUE(
        db_->exec("CREATE TABLE app_kv (k TEXT PRIMARY KEY, v TEXT NOT NULL);"
                  "INSERT INTO app_kv (k, v) VALUES ('broker_offset_s', '7200');"));
    apply(17, 17);
    EXPECT_THAT(texts("SELECT v FROM app_kv WHERE k = 'broker_offset_s'"),
                ElementsAreArray({"7200"}));
    EXPECT_TRUE(has_column("proposals", "entry_bt"));
    EXPECT_EQ(int64("SELECT COUNT(*) FROM sqlite_master WHERE name = 'proposal_outcomes'"), 1);
}

}  // namespace
}  // namespace vostrel::history
