#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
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
using ::testing::IsEmpty;

// What each step adds to the schema: new tables, indexes and triggers, and
// columns ("table.column") added to tables that already exist. `gone` lists
// columns the step renames or rebuilds away.
struct StepManifest {
    int step;
    std::vector<std::string> tables;
    std::vector<std::string> indexes;
    std::vector<std::string> triggers;
    std::vector<std::string> columns;
    std::vector<std::string> gone = {};
};

const std::vector<StepManifest>& manifest() {
    static const std::vector<StepManifest> steps{
        {43,
         {"journal_categories", "journal_category_values", "trade_category_values",
          "trading_day_category_values", "compare_reports"},
         {"idx_journal_category_values_category", "idx_trade_category_values_value",
          "idx_trading_day_category_values_value"},
         {},
         {"trading_day_reviews.context_fp"}},
        {44,
         {"trading_accounts", "vostrel_account_aliases", "vostrel_account_pending",
          "legacy_evidence", "account_mappings", "account_mapping_items"},
         {"idx_closed_trades_account", "idx_closed_trades_ext", "ux_trading_days_account",
          "ux_trading_days_legacy"},
         {},
         {"closed_trades.id", "closed_trades.account_id", "closed_trades.ext_kind",
          "closed_trades.ext_id", "closed_trades.status", "closed_trades.position_id",
          "closed_trades.deal_id", "closed_trades.currency", "journal_entries.trade_id",
          "journal_entry_tags.trade_id", "journal_images.trade_id",
          "journal_trade_playbooks.trade_id", "journal_rule_answers.trade_id",
          "trade_category_values.trade_id", "trade_review_progress.trade_id",
          "managed_trades.account_id", "trade_rule_trades.account_id",
          "pretrade_checks.account_id", "trade_fills.account_id", "proposals.account_id",
          "trading_days.account_id", "trading_days.legacy_login"},
         {"closed_trades.ticket", "journal_entries.ticket", "journal_entry_tags.ticket",
          "journal_images.ticket", "journal_trade_playbooks.ticket", "journal_rule_answers.ticket",
          "trade_category_values.ticket", "trade_review_progress.ticket", "trading_days.account"}},
        {45, {}, {}, {}, {"trading_accounts.offset_s", "trading_accounts.offset_ms",
                          "trading_accounts.info"}},
        {46,
         {"import_batches", "trade_observations", "account_cash_flows", "import_conflicts",
          "import_changes"},
         {"idx_trade_observations_trade", "idx_account_cash_flows_key", "idx_import_conflicts_open",
          "idx_import_changes_batch", "idx_import_changes_trade"},
         {},
         {"trading_accounts.currency_note"}},
        {47,
         {"import_cash_seen", "import_undo_log"},
         {"idx_closed_trades_withdrawn"},
         {},
         {"import_batches.trades_reactivated", "closed_trades.withdrawn_batch",
          "import_changes.account_id", "legacy_evidence.by_sync"}},
        {48,
         {"rule_versions", "rule_deployments", "rule_version_baselines", "rule_baseline_log",
          "rules_deleted", "rule_evaluations"},
         {"idx_rule_deployments_rule", "ux_rule_deployments_open", "idx_rule_version_baselines_run",
          "idx_rule_evaluations_rule", "idx_proposals_rule_version",
          "idx_paper_signals_rule_version"},
         {"rule_versions_immutable", "rule_versions_kept"},
         {"proposals.rule_id", "proposals.rule_version_id", "paper_signals.rule_version_id"}},
        {49, {"health_errors"}, {"idx_health_errors_rule"}, {}, {}},
        {50,
         {"rule_health_settings", "health_alerts"},
         {"idx_health_alerts_open", "idx_health_alerts_rule"},
         {"health_alerts_evidence_kept"},
         {}},
        {51,
         {"research_instruments", "research_bars", "research_series", "research_revisions",
          "research_statements", "research_definitions", "research_daily_metrics",
          "research_profiles", "research_news", "research_fetches", "research_requests",
          "research_watchlist", "research_config"},
         {"idx_research_instruments_ticker", "idx_research_revisions", "idx_research_statements",
          "idx_research_requests_at"},
         {},
         {}},
        {52,
         {"research_snapshots", "research_analyses", "research_theses",
          "research_thesis_revisions", "research_briefs"},
         {"idx_research_snapshots", "idx_research_analyses"},
         {"research_thesis_words_kept", "research_thesis_revisions_kept"},
         {"research_config.brief_enabled", "research_config.brief_time",
          "research_config.brief_days", "research_config.brief_ai",
          "research_config.brief_last_scheduled_ms"}},
        {53,
         {"research_sec_tickers", "research_sec_fetches", "research_sec_companies",
          "research_sec_facts"},
         {},
         {},
         {"research_instruments.cik", "research_instruments.cik_status",
          "research_instruments.cik_note", "research_instruments.cik_checked_ms",
          "research_instruments.fundamentals_source", "research_config.fundamentals_source"}},
        {54, {"onboarding"}, {}, {}, {}},
        {55, {"usage_events"}, {"usage_events_seq"}, {}, {}},
        {56,
         {"radar_setups", "radar_revisions", "radar_scans", "radar_symbol_state"},
         {"radar_revisions_playbook", "radar_scans_setup"},
         {"radar_revisions_immutable", "radar_revisions_kept"},
         {}},
        {57,
         {"radar_candidates", "radar_candidate_events"},
         {"radar_candidates_setup", "radar_candidates_symbol", "radar_candidates_scan",
          "radar_candidate_events_candidate", "radar_candidate_events_kind"},
         {"radar_candidates_evidence_immutable"},
         {"radar_symbol_state.baseline_done", "radar_symbol_state.armed",
          "radar_symbol_state.retry_after_ms", "radar_symbol_state.fail_count",
          "radar_symbol_state.last_ok_ms", "radar_symbol_state.last_attempt_ms"}},
        {58,
         {"radar_candidate_plans", "radar_candidate_trades"},
         {"radar_candidate_plans_candidate", "radar_candidate_plans_day"},
         {},
         {}},
        {59, {"phone_ops"}, {"phone_ops_created"}, {}, {"radar_candidates.review_rev"}},
        {60, {}, {}, {}, {"research_series.revision"}},
        {61,
         {"radar_research_state", "radar_thesis_links"},
         {"radar_candidates_instrument", "radar_thesis_links_revision"},
         {"radar_setups_source_fixed"},
         {"radar_setups.source", "radar_scans.source", "radar_candidates.source",
          "radar_candidates.instrument_id", "radar_candidates.session_date",
          "radar_candidates.evidence_removed_ms"}},
        {62,
         {"earn_identity", "earn_events", "earn_event_instruments", "earn_event_revisions",
          "earn_event_marks", "earn_coverage", "earn_source_choice", "earn_snapshots",
          "earn_subscriptions", "earn_notices"},
         {"earn_identity_issuer", "earn_events_issuer", "earn_event_instruments_instrument",
          "earn_event_revisions_event", "earn_event_marks_event", "earn_notices_event",
          "earn_notices_at"},
         {"earn_events_identity_fixed", "earn_events_removed_kept", "earn_events_manual_kept",
          "earn_event_revisions_append", "earn_event_revisions_kept",
          "earn_event_revisions_no_delete", "earn_event_marks_kept", "earn_snapshots_no_delete",
          "earn_snapshots_kept"},
         {}},
        {63,
         {"prac_datasets", "prac_specs", "prac_attempts", "prac_events", "prac_drafts"},
         {"prac_specs_dataset", "prac_specs_playbook_version", "prac_specs_market",
          "prac_attempts_status"},
         {"prac_datasets_kept", "prac_specs_kept", "prac_datasets_in_use", "prac_attempts_final",
          "prac_attempts_forward", "prac_specs_removed", "prac_events_append", "prac_events_kept",
          "prac_events_no_delete", "prac_attempts_removed"},
         {}},
        {64,
         {"trade_identity_conflicts"},
         {"idx_trade_identity_conflicts_open"},
         {},
         {"closed_trades.pos_state", "closed_trades.identity_src"}},
        {65,
         {"strat_refs", "strat_plans", "strat_intents", "strat_entries", "strat_assertions"},
         {"strat_plans_proposal", "strat_intents_command", "strat_intents_state",
          "strat_intents_proposal", "strat_entries_intent", "strat_assertions_target"},
         {"strat_refs_kept", "strat_refs_no_delete", "strat_plans_kept", "strat_plans_no_delete",
          "strat_intents_frozen", "strat_intents_states", "strat_intents_kept",
          "strat_entries_kept", "strat_entries_no_delete", "strat_assertions_kept",
          "strat_assertions_no_delete", "proposals_strat_ref_once"},
         {"proposals.strat_ref_id"}},
        {66,
         {"strat_pieces"},
         {"strat_pieces_entry", "idx_closed_trades_position"},
         {"strat_pieces_kept"},
         {}},
        {67,
         {"strat_saved"},
         {},
         {"strat_saved_fixed", "strat_saved_kept"},
         {"backtests.strat_ref_id"}},
        {68, {"prac_spec_context"}, {}, {"prac_spec_context_kept", "prac_spec_context_removed"}, {}},
        {69, {"phone_trade_receipts"}, {"phone_trade_receipts_created"}, {}, {}},
        {70, {"experiment_packages"}, {}, {"experiment_packages_run_deleted"}, {}},
        {71,
         {"walk_forwards", "holdout_views"},
         {"holdout_views_market", "holdout_views_wf"},
         {"walk_forwards_kept", "experiment_packages_wf_deleted", "holdout_views_no_update",
          "holdout_views_no_delete"},
         {}},
        {72,
         {"portfolio_runs"},
         {},
         {"portfolio_runs_kept", "experiment_packages_portfolio_deleted"},
         {}},
        {73, {}, {}, {}, {"proposals.plan_lots"}},
        {74,
         {"shadow_runs", "shadow_lanes", "shadow_trades", "shadow_points", "shadow_gaps"},
         {"shadow_runs_version"},
         {"shadow_runs_defined", "shadow_trades_kept", "shadow_points_kept",
          "shadow_runs_deleted"},
         {}},
        {75,
         {"strategy_criteria", "strategy_lifecycle"},
         {"strategy_criteria_key", "strategy_lifecycle_key"},
         {"strategy_criteria_no_update", "strategy_criteria_no_delete", "strategy_lifecycle_kept",
          "strategy_lifecycle_no_delete"},
         {"proposals.lifecycle_key"}},
        {76,
         {},
         {"holdout_views_kind"},
         {},
         {"holdout_views.kind", "portfolio_runs.holdout", "portfolio_runs.holdout_from_t",
          "portfolio_runs.holdout_to_t"}},
        {77,
         {"bar_ingest_log", "package_data_checks"},
         {"bar_ingest_log_series"},
         {"package_data_checks_gone", "package_data_checks_unstored"},
         {}},
        {78,
         {"desk_scan_skips"},
         {"idx_proposals_idea", "desk_scan_skips_at"},
         {},
         {"proposals.repeat_of", "proposals.repeat_note", "proposals.regime",
          "proposals.no_room"}},
        {79,
         {"desk_auto_versions"},
         {"proposals_desk_auto_version"},
         {"desk_auto_versions_kept", "desk_auto_versions_no_delete"},
         {"proposals.desk_auto_version"}},
        {80, {"exit_requests"}, {"exit_requests_ticket"}, {}, {}},
        {81, {}, {}, {}, {"shadow_runs.market_costs"}},
        {82, {}, {}, {}, {"paper_signals.exit_bt", "paper_signals.exit_why"}},
        {83, {}, {}, {}, {"proposals.plan_note", "proposals.ev_r", "proposals.ev_note"}},
        {84,
         {},
         {"llm_usage_turn"},
         {},
         {"llm_usage.cache_read", "llm_usage.cache_write", "llm_usage.num_turns",
          "llm_usage.models", "llm_usage.turn_kind", "llm_usage.turn_id", "llm_usage.round",
          "llm_usage.prompt_chars", "llm_usage.requests"}},
        {85,
         {"ai_savings", "research_answers"},
         {"idx_ai_savings_at", "idx_research_answers_at"},
         {},
         {"briefs.mode", "briefs.research_ms", "briefs.research_src"}},
    };
    return steps;
}

// The whole family of history-keeping guards, as the schema documents it.
const std::set<std::string>& guard_trigger_roster() {
    static const std::set<std::string> roster{
        "rule_versions_immutable", "rule_versions_kept", "health_alerts_evidence_kept",
        "research_thesis_words_kept", "research_thesis_revisions_kept",
        "radar_revisions_immutable", "radar_revisions_kept", "radar_candidates_evidence_immutable",
        "radar_setups_source_fixed", "earn_events_identity_fixed", "earn_events_removed_kept",
        "earn_events_manual_kept", "earn_event_revisions_append", "earn_event_revisions_kept",
        "earn_event_revisions_no_delete", "earn_event_marks_kept", "earn_snapshots_no_delete",
        "earn_snapshots_kept", "prac_datasets_kept", "prac_specs_kept", "prac_datasets_in_use",
        "prac_attempts_final", "prac_attempts_forward", "prac_specs_removed", "prac_events_append",
        "prac_events_kept", "prac_events_no_delete", "prac_attempts_removed", "strat_refs_kept",
        "strat_refs_no_delete", "strat_plans_kept", "strat_plans_no_delete", "strat_intents_frozen",
        "strat_intents_states", "strat_intents_kept", "strat_entries_kept",
        "strat_entries_no_delete", "strat_assertions_kept", "strat_assertions_no_delete",
        "proposals_strat_ref_once", "strat_pieces_kept", "strat_saved_fixed", "strat_saved_kept",
        "prac_spec_context_kept", "prac_spec_context_removed", "experiment_packages_run_deleted",
        "walk_forwards_kept", "experiment_packages_wf_deleted", "holdout_views_no_update",
        "holdout_views_no_delete", "portfolio_runs_kept", "experiment_packages_portfolio_deleted",
        "shadow_runs_defined", "shadow_trades_kept", "shadow_points_kept", "shadow_runs_deleted",
        "strategy_criteria_no_update", "strategy_criteria_no_delete", "strategy_lifecycle_kept",
        "strategy_lifecycle_no_delete", "package_data_checks_gone", "package_data_checks_unstored",
        "desk_auto_versions_kept", "desk_auto_versions_no_delete"};
    return roster;
}

using SchemaObject = std::pair<std::string, std::string>;  // type, name

// Drives the scripts the way the migration runner does: foreign keys off for
// the run, one transaction per step with its version number, and step 44's
// aside table dropped once the (here implied) account upgrade check passed.
class MigrationSteps43To85 : public ::testing::Test {
protected:
    void SetUp() override { open_empty(); }

    void open_empty() {
        auto opened = sql::Connection::open(":memory:");
        ASSERT_TRUE(opened) << opened.error().message;
        db_.emplace(std::move(*opened));
        run("PRAGMA foreign_keys = OFF");
    }

    void migrate_to(int last) {
        auto version = db_->user_version();
        ASSERT_TRUE(version) << version.error().message;
        for (int step = *version + 1; step <= last; ++step) {
            run("BEGIN DEFERRED");
            auto applied = db_->exec(migration_script(step));
            ASSERT_TRUE(applied) << "step " << step << ": " << applied.error().message;
            if (step == 44) run("DROP TABLE closed_trades_v43;");
            ASSERT_TRUE(db_->set_user_version(step));
            run("COMMIT");
        }
    }

    void run(std::string_view script) {
        auto done = db_->exec(script);
        ASSERT_TRUE(done) << done.error().message << "\nin: " << script;
    }

    // The refusal text of a statement, empty when it went through.
    std::string refusal(std::string_view statement) {
        auto done = db_->exec(statement);
        return done ? std::string() : done.error().message;
    }

    std::set<SchemaObject> objects() {
        std::set<SchemaObject> found;
        EXPECT_TRUE(db_->query_all(
            "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
            [&](const sql::Row& row) { found.emplace(row.text(0), row.text(1)); }));
        return found;
    }

    bool has_column(const std::string& qualified) {
        const auto dot = qualified.find('.');
        return int64("SELECT COUNT(*) FROM pragma_table_info(?1) WHERE name = ?2",
                     qualified.substr(0, dot), qualified.substr(dot + 1)) == 1;
    }

    template <class... Args>
    std::int64_t int64(std::string_view query, const Args&... args) {
        auto value =
            db_->query_one(query, [](const sql::Row& row) { return row.int64(0); }, args...);
        EXPECT_TRUE(value) << value.error().message << "\nin: " << query;
        return value && *value ? **value : -1;
    }

    std::vector<std::string> texts(std::string_view query) {
        std::vector<std::string> found;
        auto done = db_->query_all(query, [&](const sql::Row& row) {
            found.push_back(row.is_null(0) ? "NULL" : row.text(0));
        });
        EXPECT_TRUE(done) << done.error().message << "\nin: " << query;
        return found;
    }

    std::optional<sql::Connection> db_;
};

TEST_F(MigrationSteps43To85, EachStepAddsExactlyItsTablesIndexesTriggersAndColumns) {
    ASSERT_EQ(migration_scripts_43_to_85().size(), 43u);
    ASSERT_EQ(manifest().size(), 43u);
    migrate_to(42);

    for (const StepManifest& expected : manifest()) {
        SCOPED_TRACE("step " + std::to_string(expected.step));
        for (const auto& column : expected.columns) {
            EXPECT_FALSE(has_column(column)) << column << " exists before its step";
        }
        const auto before = objects();
        migrate_to(expected.step);
        const auto after = objects();

        std::set<SchemaObject> created;
        for (const auto& object : after) {
            if (!before.contains(object)) created.insert(object);
        }
        std::set<SchemaObject> wanted;
        for (const auto& name : expected.tables) wanted.emplace("table", name);
        for (const auto& name : expected.indexes) wanted.emplace("index", name);
        for (const auto& name : expected.triggers) wanted.emplace("trigger", name);
        EXPECT_EQ(created, wanted);
        for (const auto& object : before) {
            EXPECT_TRUE(after.contains(object)) << object.second << " was dropped";
        }
        for (const auto& column : expected.columns) EXPECT_TRUE(has_column(column)) << column;
        for (const auto& column : expected.gone) EXPECT_FALSE(has_column(column)) << column;
    }

    std::set<std::string> triggers;
    for (const auto& name : texts("SELECT name FROM sqlite_master WHERE type = 'trigger'")) {
        triggers.insert(name);
    }
    EXPECT_EQ(triggers, guard_trigger_roster());
    EXPECT_EQ(int64("PRAGMA user_version"), kHistorySchemaVersion);
    EXPECT_THAT(texts("PRAGMA integrity_check"), ElementsAreArray({"ok"}));
    EXPECT_EQ(int64("SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
}

TEST_F(MigrationSteps43To85, NaturalKeysLiveWithoutRowIdsAndSeedsArePresent) {
    const auto started_s = static_cast<std::int64_t>(std::time(nullptr));
    migrate_to(85);

    EXPECT_THAT(texts("SELECT name FROM pragma_table_list WHERE wr = 1 ORDER BY name"),
                ElementsAreArray({"bars", "calendar_events", "cot_reports", "earn_coverage",
                                  "earn_event_instruments", "earn_source_choice", "phone_ops",
                                  "phone_trade_receipts", "radar_candidate_trades",
                                  "radar_research_state", "radar_symbol_state", "research_bars",
                                  "research_daily_metrics", "research_sec_facts", "yields"}));

    EXPECT_THAT(texts("SELECT id || '|' || origin || '|' || name || '|' || platform || server "
                      "|| login || currency || kind || '|' || currency_note FROM trading_accounts"),
                ElementsAreArray({"1|legacy|Earlier history (no account)||"}));
    const auto created_ms = int64("SELECT created_ms FROM trading_accounts WHERE id = 1");
    EXPECT_EQ(created_ms % 1000, 0);
    EXPECT_GE(created_ms / 1000, started_s);
    EXPECT_LE(created_ms / 1000, started_s + 60);

    EXPECT_THAT(texts("SELECT id || '|' || plan || '|' || key_status || '|' || brief_enabled || "
                      "'|' || brief_time || '|' || brief_days || '|' || brief_ai || '|' || "
                      "fundamentals_source FROM research_config"),
                ElementsAreArray({"1|free|unknown|0|08:00|1,2,3,4,5|1|sec_edgar"}));
    EXPECT_THAT(refusal("INSERT INTO research_config (id) VALUES (2)"),
                HasSubstr("CHECK constraint failed"));
}

// Rebuilt tables must not leave their aside names anywhere: a rename that
// rewrote other tables' references to an aside table would leave them
// pointing at a table that no longer exists. Ids and AUTOINCREMENT marks
// survive the rebuilds.
TEST_F(MigrationSteps43To85, RebuildsKeepIdsMarksAndReferencesAndLeaveNoAsideNames) {
    migrate_to(43);
    run(R"sql(
        INSERT INTO trading_days (id, account, day, created_ms, updated_ms)
            VALUES (1, '501', '2025-03-03', 1, 1), (2, '', '2025-03-04', 1, 1),
                   (3, '501', '2025-03-05', 1, 1);
        DELETE FROM trading_days WHERE id = 3;
        INSERT INTO trading_day_plans (day_id, version, content, committed_ms, after_trading,
                                       after_day_end) VALUES (1, 1, '{}', 1, 'no', 'no');
        INSERT INTO journal_categories (scope, name, created_ms, updated_ms)
            VALUES ('day', 'Mood', 1, 1);
        INSERT INTO journal_category_values (category_id, name, created_ms, updated_ms)
            VALUES (1, 'Calm', 1, 1);
        INSERT INTO trading_day_category_values (day_id, value_id, assigned_ms) VALUES (2, 1, 1);
    )sql");
    migrate_to(60);
    run(R"sql(
        INSERT INTO radar_setups (created_ms, updated_ms) VALUES (1, 1);
        INSERT INTO radar_revisions (setup_id, revision, created_ms, name, timeframe, conditions,
                                     scope, fingerprint)
            VALUES (1, 1, 1, 'Pullback', 'H1', '[]', '{"kind":"watchlist"}', 'f');
        INSERT INTO radar_scans (setup_id, revision_id, trigger, started_ms, finished_ms,
                                 account_id, status)
            VALUES (1, 1, 'manual', 10, 11, 7, 'ok'), (1, 1, 'monitor', 20, 21, 7, 'ok'),
                   (1, 1, 'monitor', 30, 31, 7, 'ok');
        DELETE FROM radar_scans WHERE id = 3;
        INSERT INTO radar_candidates (event_key, setup_id, revision_id, fingerprint, scan_id,
                                      trigger, account_id, symbol, requested_symbol, timeframe,
                                      bar_secs, bar_time, observed_ms, evidence, state_ms,
                                      review_rev)
            VALUES ('1:7:EURUSD:H1:0', 1, 1, 'f', 2, 'monitor', 7, 'EURUSD', 'EURUSD', 'H1', 0,
                    '2025.03.03 00:00', 5, '{"outcome":"matched"}', 5, 3),
                   ('1:7:GBPUSD:H1:0', 1, 1, 'f', 2, 'monitor', 7, 'GBPUSD', 'GBPUSD', 'H1', 0,
                    '2025.03.03 00:00', 5, '{}', 5, 0);
        DELETE FROM radar_candidates WHERE id = 2;
        INSERT INTO radar_candidate_events (candidate_id, at_ms, kind) VALUES (1, 5, 'created');
    )sql");
    migrate_to(85);

    for (const char* aside : {"closed_trades_v43", "trading_days_new", "radar_scans_v61",
                              "radar_candidates_v61", "radar_v61_seq"}) {
        SCOPED_TRACE(aside);
        const std::string pattern = std::string("%") + aside + "%";
        EXPECT_EQ(int64("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE ?1 OR sql LIKE ?1",
                        pattern),
                  0);
        EXPECT_EQ(int64("SELECT COUNT(*) FROM sqlite_temp_master WHERE name LIKE ?1 OR sql LIKE ?1",
                        pattern),
                  0);
        EXPECT_EQ(int64("SELECT COUNT(*) FROM sqlite_sequence WHERE name LIKE ?1", pattern), 0);
    }

    EXPECT_THAT(texts("SELECT id || ':' || account_id || ':' || legacy_login || ':' || day "
                      "FROM trading_days ORDER BY id"),
                ElementsAreArray({"1:1:501:2025-03-03", "2:1::2025-03-04"}));
    EXPECT_THAT(texts("SELECT id || ':' || source || ':' || account_id FROM radar_scans ORDER BY id"),
                ElementsAreArray({"1:broker:7", "2:broker:7"}));
    EXPECT_THAT(texts("SELECT id || ':' || source || ':' || account_id || ':' || review_rev || ':' "
                      "|| evidence || ':' || COALESCE(instrument_id, '-') FROM radar_candidates"),
                ElementsAreArray({R"(1:broker:7:3:{"outcome":"matched"}:-)"}));
    EXPECT_THAT(texts("SELECT name || '=' || seq FROM sqlite_sequence WHERE name IN "
                      "('trading_days', 'radar_scans', 'radar_candidates') ORDER BY name"),
                ElementsAreArray({"radar_candidates=2", "radar_scans=3", "trading_days=3"}));

    // With references enforced, as the program runs, the children reach the
    // rebuilt parents and nothing else.
    run("PRAGMA foreign_keys = ON");
    EXPECT_EQ(int64("SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
    EXPECT_EQ(refusal("INSERT INTO trading_day_plans (day_id, version, content, committed_ms, "
                      "after_trading, after_day_end) VALUES (2, 1, '{}', 2, 'no', 'no')"),
              "");
    EXPECT_THAT(refusal("INSERT INTO trading_day_notes (day_id, at_ms, phase, text) "
                        "VALUES (3, 1, 'trade', 'x')"),
                HasSubstr("FOREIGN KEY constraint failed"));
    EXPECT_EQ(refusal("INSERT INTO radar_candidate_events (candidate_id, at_ms, kind) "
                      "VALUES (1, 6, 'note')"),
              "");
    EXPECT_THAT(refusal("INSERT INTO radar_candidate_events (candidate_id, at_ms, kind) "
                        "VALUES (2, 6, 'note')"),
                HasSubstr("FOREIGN KEY constraint failed"));
    EXPECT_EQ(refusal("INSERT INTO trading_days (account_id, day, created_ms, updated_ms) "
                      "VALUES (1, '2025-03-06', 1, 1)"),
              "");
    EXPECT_EQ(int64("SELECT MAX(id) FROM trading_days"), 4) << "a deleted day's id came back";
}

TEST_F(MigrationSteps43To85, AccountUpgradeMovesEarlierHistoryOntoAccountOne) {
    migrate_to(43);
    run(R"sql(
        INSERT INTO closed_trades (ticket, symbol, side, lots, open_price, close_price, profit,
                                   open_ms, close_ms, magic, comment, source, seen_ms)
            VALUES (777, 'EURUSD', 'BUY', 0.5, 1.08, 1.09, 50, 1000, 2000, 42, 'c', 'app', 3000);
        INSERT INTO journal_entries (ticket, notes, updated_ms) VALUES (777, 'held well', 1);
        INSERT INTO trade_category_values (ticket, value_id, assigned_ms) VALUES (777, 9, 1);
        INSERT INTO managed_trades (ticket, initial_sl, initial_risk, first_seen_ms)
            VALUES (777, 1.07, 0.01, 1);
        INSERT INTO proposals (created_at, kind, symbol, side, confidence, rationale, expires_at,
                               status, ticket, result)
            VALUES (1, 'open', 'EURUSD', 'BUY', 'high', 'a', 2, 'executed', 777, 'ticket #777'),
                   (1, 'open', 'EURUSD', 'BUY', 'high', 'b', 2, 'executed', 0, 'ticket #778'),
                   (1, 'open', 'EURUSD', 'BUY', 'high', 'c', 2, 'failed', 0, 'no money'),
                   (1, 'open', 'EURUSD', 'BUY', 'high', 'd', 2, 'pending', 0, NULL);
    )sql");
    migrate_to(44);

    EXPECT_THAT(texts("SELECT id || '|' || account_id || '|' || ext_kind || '|' || ext_id || '|' "
                      "|| status || '|' || close_ms || '|' || symbol || '|' || magic || '|' || "
                      "seen_ms || '|' || COALESCE(position_id, deal_id, currency, '-') "
                      "FROM closed_trades"),
                ElementsAreArray({"777|1|legacy|777|active|2000|EURUSD|42|3000|-"}));
    EXPECT_THAT(texts("SELECT trade_id || ':' || notes FROM journal_entries"),
                ElementsAreArray({"777:held well"}));
    EXPECT_THAT(texts("SELECT trade_id FROM trade_category_values"), ElementsAreArray({"777"}));
    EXPECT_THAT(texts("SELECT account_id FROM managed_trades"), ElementsAreArray({"1"}));
    EXPECT_THAT(texts("SELECT rationale || ':' || COALESCE(account_id, '-') FROM proposals "
                      "ORDER BY id"),
                ElementsAreArray({"a:1", "b:1", "c:-", "d:-"}));
    EXPECT_THAT(refusal("INSERT INTO closed_trades (id, account_id, ext_kind, ext_id, symbol, side, "
                        "lots, open_price, close_price, profit, open_ms, close_ms, seen_ms) "
                        "VALUES (900, 1, 'legacy', 777, 'X', 'BUY', 1, 1, 1, 1, 1, 1, 1)"),
                HasSubstr("UNIQUE constraint failed"));
}

// Earlier versions left the broker clock offset and the account facts in the
// key-value table; they move onto the accounts. Values that are not what they
// should be are left behind rather than failing the upgrade.
TEST_F(MigrationSteps43To85, AccountFactsMoveFromTheKeyValueTable) {
    struct Case {
        std::string what;
        // The keys "broker_offset_s", "active_account" and "performance_account";
        // an empty text leaves the key out.
        std::string offset, active, performance;
        std::string legacy;  // account 1: offset_s|currency|currency_note
        std::string seen;    // account 2: offset_s|info
    };
    const std::string perf = R"({"account":"501","server":"Broker-Live","currency":" eur "})";
    const std::vector<Case> cases{
        {"all three keys", "7200", R"({"id":2,"login":"501","at_ms":5})", perf,
         "7200|EUR|recorded by the app before it told accounts apart", "7200|" + perf},
        {"no keys", "", "", "", "-||", "-|-"},
        {"damaged values", "unknown", "{not json", "{not json", "-||", "-|-"},
        {"another account's facts and no currency text", "-3600", R"({"id":3})",
         R"({"account":"501","server":"Other","currency":978})", "-3600||", "-|-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open_empty();
        migrate_to(44);
        run("INSERT INTO trading_accounts (id, platform, server, login, origin, created_ms) "
            "VALUES (2, 'MT5', 'Broker-Live', '501', 'bridge', 1)");
        for (const auto& [key, value] : {std::pair{"broker_offset_s", c.offset},
                                         std::pair{"active_account", c.active},
                                         std::pair{"performance_account", c.performance}}) {
            if (value.empty()) continue;
            auto stored = db_->execute("INSERT INTO app_kv (k, v) VALUES (?1, ?2)",
                                       std::string(key), value);
            ASSERT_TRUE(stored) << stored.error().message;
        }
        migrate_to(46);
        EXPECT_THAT(texts("SELECT COALESCE(offset_s, '-') || '|' || currency || '|' || "
                          "currency_note FROM trading_accounts WHERE id = 1"),
                    ElementsAreArray({c.legacy}));
        EXPECT_THAT(texts("SELECT COALESCE(offset_s, '-') || '|' || COALESCE(info, '-') "
                          "FROM trading_accounts WHERE id = 2"),
                    ElementsAreArray({c.seen}));
    }
}

TEST_F(MigrationSteps43To85, ImportUndoAndIdentityStepsMarkExistingRows) {
    migrate_to(46);
    run(R"sql(
        INSERT INTO import_batches (created_ms, account_id, file_name, fingerprint, parser)
            VALUES (1, 2, 'a.htm', 'f', 'mt5_html@1');
        INSERT INTO trade_observations (trade_id, source, batch_id, symbol, side, lots,
                                        open_price, close_price, profit, open_ms, close_ms,
                                        observed_ms)
            VALUES (10, 'import', 1, 'X', 'BUY', 1, 1, 1, 1, 1, 1, 1),
                   (12, 'import', 1, 'X', 'BUY', 1, 1, 1, 1, 1, 1, 1),
                   (11, 'sync', NULL, 'X', 'BUY', 1, 1, 1, 1, 1, 1, 1);
        INSERT INTO legacy_evidence (trade_id, account_id, fields_match, seen_ms)
            VALUES (10, 2, 1, 1), (11, 2, 1, 1), (12, 3, 1, 1);
        INSERT INTO account_cash_flows (account_id, batch_id, ext_id, kind, amount, time_ms)
            VALUES (2, 1, 55, 'deposit', 100, 1), (2, NULL, 56, 'withdrawal', -5, 1);
    )sql");
    migrate_to(47);
    EXPECT_THAT(texts("SELECT trade_id || ':' || account_id || '=' || by_sync "
                      "FROM legacy_evidence ORDER BY trade_id"),
                ElementsAreArray({"10:2=0", "11:2=1", "12:3=1"}));
    EXPECT_THAT(texts("SELECT batch_id || ':' || cash_flow_id FROM import_cash_seen"),
                ElementsAreArray({"1:1"}));

    migrate_to(63);
    run(R"sql(
        INSERT INTO closed_trades (id, account_id, ext_kind, ext_id, symbol, side, lots,
                                   open_price, close_price, profit, open_ms, close_ms, source,
                                   seen_ms)
            VALUES (1, 1, 'legacy', 1, 'X', 'BUY', 1, 1, 1, 1, 1, 1, 'app', 1),
                   (2, 2, 'mt5_close', 2, 'X', 'BUY', 1, 1, 1, 1, 1, 1, 'import', 1),
                   (3, 2, 'mt4_ticket', 3, 'X', 'BUY', 1, 1, 1, 1, 1, 1, 'manual', 1);
    )sql");
    migrate_to(64);
    EXPECT_THAT(texts("SELECT id || ':' || COALESCE(identity_src, '-') || ':' || "
                      "COALESCE(pos_state, '-') FROM closed_trades ORDER BY id"),
                ElementsAreArray({"1:-:-", "2:import:-", "3:legacy_sync:-"}));
}

// Rows a guarded table already holds, as the features would have written them.
constexpr std::string_view kGuardedRows = R"sql(
    INSERT INTO rule_versions (rule_id, version, config, full_hash, behaviour_fp,
                               name_at_creation, created_ms, origin)
        VALUES (1, 1, '{}', 'h', 'b', 'Breakout', 1, 'created');
    INSERT INTO health_alerts (rule_id, version_id, kind, condition_key, "window", measured,
                               reference, sample, evidence, opened_ms, notify, last_measured,
                               last_seen_ms)
        VALUES (1, 1, 'costs', 'costs>1.5x', '{}', '[]', '[]', 20, '{}', 1, 'due', '{}', 1);
    INSERT INTO research_instruments (provider, provider_id, ticker, display_ticker, created_ms,
                                      updated_ms)
        VALUES ('tiingo', 'T:AAPL', 'AAPL', 'AAPL', 1, 1);
    INSERT INTO radar_setups (created_ms, updated_ms) VALUES (1, 1);
    INSERT INTO radar_revisions (setup_id, revision, created_ms, name, timeframe, conditions,
                                 scope, fingerprint)
        VALUES (1, 1, 1, 'Pullback', 'H1', '[]', '{"kind":"watchlist"}', 'f');
    INSERT INTO radar_candidates (event_key, setup_id, revision_id, fingerprint, trigger,
                                  account_id, source, instrument_id, session_date, symbol,
                                  requested_symbol, timeframe, bar_secs, bar_time, observed_ms,
                                  evidence, state_ms)
        VALUES ('broker', 1, 1, 'f', 'manual', 2, 'broker', NULL, NULL, 'EURUSD', 'EURUSD',
                'H1', 0, 't', 1, '{}', 1),
               ('research', 1, 1, 'f', 'manual', NULL, 'research', 1, '2025-03-03', 'AAPL',
                'AAPL', 'session_daily_us', 0, '2025-03-03', 1, '{}', 1);
    INSERT INTO earn_events (issuer_key, source, source_event_key, event_type, first_observed_ms)
        VALUES ('inst:1', 'manual', 'manual:1', 'earnings_release', 1),
               ('inst:1', 'finnhub', 'finnhub:inst:1:2025-05-01', 'earnings_release', 1);
    INSERT INTO earn_event_revisions (event_id, rev, observed_ms, scheduled_date, time_precision,
                                      certainty, status, author)
        VALUES (1, 1, 10, '2025-05-01', 'date_only', 'user_confirmed', 'scheduled', 'user');
    INSERT INTO prac_datasets (fingerprint, symbol, tf, digits, source, provenance_note, first_t,
                               last_t, bar_count, candles, created_ms)
        VALUES ('fp', 'EURUSD', 'H1', 5, '', 'n', 0, 3600, 2,
                '[[0,1,1,1,1],[3600,1,1,1,1]]', 1);
    INSERT INTO prac_specs (created_ms, focus_kind, focus_label, objectives, scoring_version, sim,
                            symbol, tf, dataset_id, dataset_fingerprint, start_i, exercise_bars,
                            warmup_bars, first_t, start_t, end_t, selection, time_target_min,
                            compat_key)
        VALUES (1, 'objective', 'Patience', '[]', 1, '{}', 'EURUSD', 'H1', 1, 'fp', 1, 1, 1, 0,
                3600, 3600, 'chosen', 15, 'k');
    INSERT INTO prac_attempts (spec_id, attempt_no, status, cursor_i, highest_i, created_ms)
        VALUES (1, 1, 'running', 1, 1, 1);
    INSERT INTO prac_events (attempt_id, seq, op_id, kind, cursor_i, as_of_t, bar_t, revealed_fp,
                             capture_ms)
        VALUES (1, 1, 'op-1', 'start', 1, 7200, 3600, 'fp', 1);
    INSERT INTO prac_drafts (attempt_id, cursor_i, payload, updated_ms) VALUES (1, 1, '{}', 1);
    INSERT INTO strat_refs (kind, source_id, version_id, version_label, name_at_ref, snapshot,
                            snapshot_hash, created_ms)
        VALUES ('system', 'trend_desk', '1', 'implementation 1', 'Trend desk', '{}',
                '0000000000000000000000000000000000000000000000000000000000000000', 1);
    INSERT INTO prac_spec_context (spec_id, ref_id) VALUES (1, 1);
    INSERT INTO strat_intents (id, created_ms, channel, symbol, side, state, state_ms)
        VALUES ('00000000-0000-4000-8000-000000000001', 1, 'manual', 'EURUSD', 'BUY',
                'prepared', 1);
    INSERT INTO strat_entries (account_id, ns, open_ticket, opened_ms, channel, captured_state,
                               created_ms)
        VALUES (2, 'mt5_position', 100, 1, 'external', 'not_recorded', 1);
    INSERT INTO strat_pieces (trade_id, entry_id, link, linked_ms) VALUES (5, 1, 'own_ticket', 1);
    INSERT INTO proposals (created_at, kind, symbol, side, confidence, rationale, expires_at,
                           status)
        VALUES (1, 'open', 'EURUSD', 'BUY', 'high', 'r', 2, 'pending');
    INSERT INTO strategy_criteria (key, criteria, holdout, created_ms) VALUES ('k', '{}', '{}', 1);
    INSERT INTO shadow_runs (kind, name, config, config_hash, symbols, tf, start_time,
                             created_ms, sim_version)
        VALUES ('portfolio', 'Trend', '{}', 'h', '[]', 'H1', 0, 1, 1);
    INSERT INTO shadow_points (run_id, time, equity, recorded_ms) VALUES (1, 0, 100, 1);
    INSERT INTO walk_forwards (created_ms, name, symbol, tf, spec, result, sim_version, data_hash)
        VALUES (1, 'w', 'EURUSD', 'H1', '{}', '{}', 1, 'h');
    INSERT INTO experiment_packages (kind, owner_id, format, sim_version, data_hash, payload,
                                     state, created_ms)
        VALUES ('backtest', 1, 1, 1, 'h', x'00', 'stored', 1),
               ('walk_forward', 1, 1, 1, 'h', x'00', 'stored', 1);
    INSERT INTO package_data_checks (kind, owner_id, checked_ms, log_id, state)
        VALUES ('backtest', 1, 1, 0, 'same'), ('walk_forward', 1, 1, 0, 'same');
)sql";

TEST_F(MigrationSteps43To85, GuardsRefuseWhatTheHistoryForbidsWithTheirSentences) {
    migrate_to(85);
    run("PRAGMA foreign_keys = ON");
    run(kGuardedRows);

    struct Case {
        const char* what;
        const char* statement;
        const char* refusal;  // empty: accepted
    };
    const std::vector<Case> cases{
        {"a rule version never changes", "UPDATE rule_versions SET engine_note = 'x'",
         "rule versions are immutable"},
        {"a rule version is kept", "DELETE FROM rule_versions", "rule versions are kept"},
        {"an alert's follow-up columns move",
         "UPDATE health_alerts SET last_seen_ms = 2, resolved_ms = 2, resolved_reason = 'cleared'",
         ""},
        {"an alert's evidence stays, whatever the value", "UPDATE health_alerts SET sample = sample",
         "a health alert keeps the evidence it was opened with"},
        {"a setup keeps its source", "UPDATE radar_setups SET source = 'research'",
         "a radar setup's source is fixed when it is created"},
        {"a broker candidate keeps its evidence",
         "UPDATE radar_candidates SET evidence = 'null' WHERE event_key = 'broker'",
         "radar candidate evidence is immutable"},
        {"the research purge empties a research candidate's evidence",
         "UPDATE radar_candidates SET evidence = 'null', evidence_removed_ms = 5 "
         "WHERE event_key = 'research'",
         ""},
        {"the purge touches nothing else",
         "UPDATE radar_candidates SET evidence = 'null', symbol = 'MSFT' WHERE event_key = 'research'",
         "radar candidate evidence is immutable"},
        {"review fields move", "UPDATE radar_candidates SET state = 'reviewed', review_rev = 1", ""},
        {"a research candidate is never planned",
         "UPDATE radar_candidates SET state = 'planned' WHERE event_key = 'research'",
         "CHECK constraint failed"},
        {"a revision's author matches its event's source",
         "INSERT INTO earn_event_revisions (event_id, rev, observed_ms, scheduled_date, "
         "time_precision, certainty, status, author) "
         "VALUES (1, 2, 11, '2025-05-02', 'date_only', 'estimated', 'scheduled', 'provider')",
         "an earnings revision's author must match its event's source"},
        {"revisions are numbered one after another",
         "INSERT INTO earn_event_revisions (event_id, rev, observed_ms, scheduled_date, "
         "time_precision, certainty, status, author) "
         "VALUES (1, 3, 11, '2025-05-02', 'date_only', 'estimated', 'scheduled', 'user')",
         "earnings revisions are numbered one after another per event"},
        {"a revision is never backdated",
         "INSERT INTO earn_event_revisions (event_id, rev, observed_ms, scheduled_date, "
         "time_precision, certainty, status, author) "
         "VALUES (1, 2, 9, '2025-05-02', 'date_only', 'estimated', 'scheduled', 'user')",
         "an earnings revision is never backdated"},
        {"a new revision carries its data",
         "INSERT INTO earn_event_revisions (event_id, rev, observed_ms, scheduled_date, "
         "time_precision, certainty, status, author, payload_removed_ms) "
         "VALUES (2, 1, 11, '2025-05-02', 'date_only', 'estimated', 'scheduled', 'provider', 5)",
         "a new earnings revision carries its data"},
        {"a person's entry is never deleted", "DELETE FROM earn_events WHERE source = 'manual'",
         "a person's own earnings entries are never deleted (removing one sets removed_ms)"},
        {"a price copy in use stays", "DELETE FROM prac_datasets",
         "a saved practice price copy is deleted only when no practice session uses it"},
        {"an attempt only moves forward", "UPDATE prac_attempts SET cursor_i = 0",
         "a practice attempt only moves forward"},
        {"events are numbered one after another",
         "INSERT INTO prac_events (attempt_id, seq, op_id, kind, cursor_i, as_of_t, bar_t, "
         "revealed_fp, capture_ms) VALUES (1, 3, 'op-3', 'advance', 1, 7200, 3600, 'fp', 2)",
         "practice events are numbered one after another per attempt"},
        {"a specification never changes", "UPDATE prac_specs SET focus_label = 'Calm'",
         "a practice session's specification never changes"},
        {"a specification lets go of purged prices", "UPDATE prac_specs SET dataset_id = NULL", ""},
        {"a price copy nothing uses may go", "DELETE FROM prac_datasets", ""},
        {"an intent moves forward", "UPDATE strat_intents SET state = 'submitted', state_ms = 2",
         ""},
        {"an intent never moves back", "UPDATE strat_intents SET state = 'prepared'",
         "an entry intent moves forward only"},
        {"an intent keeps what it was for", "UPDATE strat_intents SET symbol = 'GBPUSD'",
         "an entry intent keeps what it was for; only its outcome changes"},
        {"a bare entry is filled in once",
         "UPDATE strat_entries SET channel = 'ai', captured_state = 'recovered', "
         "evidence = '{\"source\":\"backfill\"}'",
         ""},
        {"a filled entry stays", "UPDATE strat_entries SET evidence = '{}'",
         "what was captured at entry never changes"},
        {"an entry is never deleted", "DELETE FROM strat_entries", "an entry record is never deleted"},
        {"a piece keeps its entry", "UPDATE strat_pieces SET linked_ms = 2",
         "a closing piece keeps the entry it was linked to"},
        {"a proposal's reference is set", "UPDATE proposals SET strat_ref_id = 1", ""},
        {"and then never replaced", "UPDATE proposals SET strat_ref_id = 2",
         "a proposal's strategy reference is set once"},
        {"criteria are frozen", "UPDATE strategy_criteria SET created_ms = 2",
         "criteria are frozen: set new ones instead"},
        {"a shadow run keeps its market costs", "UPDATE shadow_runs SET market_costs = '[]'",
         "a shadow run keeps what it was started with"},
        {"a shadow run stops", "UPDATE shadow_runs SET stopped_ms = 5", ""},
        {"a practice context never changes", "UPDATE prac_spec_context SET ref_id = 1",
         "a practice session's strategy context never changes"},
        {"JSON columns refuse other text",
         "INSERT INTO strategy_criteria (key, criteria, holdout, created_ms) "
         "VALUES ('k', '{min_trades: 3}', '{}', 2)",
         "CHECK constraint failed"},
        {"enumerated words only",
         "INSERT INTO exit_requests (ticket, symbol, side, kind, lots, requested, quote_ms, "
         "sent_ms, source) VALUES (1, 'X', 'LONG', 'close', 1, 1, 1, 1, 'trade_rules')",
         "CHECK constraint failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string got = refusal(c.statement);
        if (std::string(c.refusal).empty()) {
            EXPECT_EQ(got, "");
        } else {
            EXPECT_THAT(got, HasSubstr(c.refusal));
        }
    }

    // Dependent rows follow their owner out.
    run("UPDATE experiment_packages SET state = 'deleted', payload = NULL WHERE kind = 'backtest'");
    run("DELETE FROM walk_forwards");
    EXPECT_THAT(texts("SELECT kind FROM experiment_packages"), ElementsAreArray({"backtest"}));
    EXPECT_THAT(texts("SELECT kind FROM package_data_checks"), IsEmpty());
    run("DELETE FROM prac_specs");
    run("DELETE FROM shadow_runs");
    EXPECT_EQ(int64("SELECT (SELECT COUNT(*) FROM prac_attempts) + (SELECT COUNT(*) FROM "
                    "prac_events) + (SELECT COUNT(*) FROM prac_drafts) + (SELECT COUNT(*) FROM "
                    "prac_spec_context) + (SELECT COUNT(*) FROM shadow_points)"),
              0);
    EXPECT_EQ(int64("SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
}

}  // namespace
}  // namespace vostrel::history
