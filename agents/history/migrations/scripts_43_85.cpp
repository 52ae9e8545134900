// Schema steps 43 to 85 of the history database.
//
// Which feature owns the tables these steps create (the feature's code is the
// only writer of its table's rows; the steps only shape them):
//
//   journal_categories, journal_category_values,
//   trade_category_values                    trade journal categories
//   trading_day_category_values              trading day (day categories)
//   compare_reports                          trade comparison reports
//   trading_accounts, vostrel_account_aliases,
//   vostrel_account_pending                  trading account registry
//   legacy_evidence, account_mappings,
//   account_mapping_items                    earlier-history assignment
//   closed_trades (rebuilt)                  closed-trade record (journal)
//   import_batches, import_changes,
//   import_conflicts, import_cash_seen,
//   import_undo_log, trade_observations,
//   account_cash_flows                       statement import and its undo
//   trade_identity_conflicts                 trade identity review
//   rule_versions, rule_deployments,
//   rule_version_baselines, rule_baseline_log,
//   rules_deleted                            own rules: versions and baselines
//   rule_evaluations, health_errors,
//   rule_health_settings, health_alerts      strategy health
//   research_* (store, SEC, theses, briefs)  stock research
//   onboarding                               "Get started" checklist
//   usage_events                             usage measurement
//   radar_setups, radar_revisions,
//   radar_scans, radar_symbol_state,
//   radar_candidates, radar_candidate_events,
//   radar_candidate_trades,
//   radar_candidate_plans,
//   radar_thesis_links                       setup radar
//   radar_research_state                     stock radar
//   phone_ops                                phone link receipts
//   phone_trade_receipts                     phone trade actions
//   earn_* (ten tables)                      earnings dates
//   prac_* (six tables)                      guided practice
//   strat_refs, strat_plans, strat_saved     strategy collection
//   strat_intents, strat_entries,
//   strat_assertions, strat_pieces           strategy capture at entry
//   experiment_packages                      backtest experiment packages
//   walk_forwards, holdout_views             walk-forward testing
//   portfolio_runs                           portfolio runs
//   shadow_runs, shadow_lanes, shadow_trades,
//   shadow_points, shadow_gaps               shadow runs
//   strategy_criteria, strategy_lifecycle    deployment lifecycle
//   bar_ingest_log                           price bar store
//   package_data_checks                      stored-price checks
//   desk_scan_skips, desk_auto_versions      desk and auto mode
//   exit_requests                            trade management
//   ai_savings, research_answers             AI usage savings
//
// Conventions from step 45 on: JSON documents sit in TEXT columns guarded by
// json_valid, enumerated words by a CHECK listing them. Three text columns
// that hold copies of older, unguarded text (rule_versions.config and the
// config/symbols snapshot in rules_deleted) carry no json_valid guard, so an
// old rule with a damaged document can still be versioned or deleted.
//
// Rebuilt tables never leave their temporary or aside name behind: the new
// table is built under a temporary name and renamed into place only after the
// old one is dropped, and the old closed-trade table is copied aside rather
// than renamed. A rename would otherwise rewrite other tables' references and
// triggers to the aside name, which then dangle once it is dropped.
//
// A step's script is never edited once released: databases in the field
// have run it, and only the version number records that.

#include <array>

#include "agents/history/migration_scripts.hpp"

namespace vostrel::history {
namespace {

constexpr std::array<std::string_view, 43> kScripts{
    // 43
    R"sql(
CREATE TABLE journal_categories (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    scope TEXT NOT NULL,
    name TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    multi INTEGER NOT NULL DEFAULT 0,
    position INTEGER NOT NULL DEFAULT 0,
    archived INTEGER NOT NULL DEFAULT 0,
    created_ms INTEGER NOT NULL,
    updated_ms INTEGER NOT NULL,
    UNIQUE (scope, name COLLATE NOCASE)
);
CREATE TABLE journal_category_values (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    category_id INTEGER NOT NULL REFERENCES journal_categories(id),
    name TEXT NOT NULL,
    position INTEGER NOT NULL DEFAULT 0,
    archived INTEGER NOT NULL DEFAULT 0,
    created_ms INTEGER NOT NULL,
    updated_ms INTEGER NOT NULL,
    UNIQUE (category_id, name COLLATE NOCASE)
);
CREATE TABLE trade_category_values (
    ticket INTEGER NOT NULL,
    account TEXT NOT NULL DEFAULT '',
    value_id INTEGER NOT NULL REFERENCES journal_category_values(id),
    state TEXT NOT NULL DEFAULT 'confirmed',
    assigned_ms INTEGER NOT NULL,
    PRIMARY KEY (ticket, value_id)
);
CREATE TABLE trading_day_category_values (
    day_id INTEGER NOT NULL REFERENCES trading_days(id),
    value_id INTEGER NOT NULL REFERENCES journal_category_values(id),
    assigned_ms INTEGER NOT NULL,
    PRIMARY KEY (day_id, value_id)
);
CREATE INDEX idx_journal_category_values_category
    ON journal_category_values(category_id, position);
CREATE INDEX idx_trade_category_values_value ON trade_category_values(value_id);
CREATE INDEX idx_trading_day_category_values_value ON trading_day_category_values(value_id);
CREATE TABLE compare_reports (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    schema INTEGER NOT NULL,
    definition TEXT NOT NULL, -- JSON ReportDef (configuration, never results)
    created_ms INTEGER NOT NULL,
    updated_ms INTEGER NOT NULL
);
ALTER TABLE trading_day_reviews ADD COLUMN context_fp TEXT;
)sql",

    // 44: trading accounts; earlier history moves onto account 1. The old
    // closed-trade table stays aside as closed_trades_v43 until the upgrade's
    // check has compared it with the new one and dropped it.
    R"sql(
CREATE TABLE trading_accounts (
    id INTEGER PRIMARY KEY,
    platform TEXT NOT NULL DEFAULT '',
    server TEXT NOT NULL DEFAULT '',
    login TEXT NOT NULL DEFAULT '',
    currency TEXT NOT NULL DEFAULT '',
    broker TEXT NOT NULL DEFAULT '',
    name TEXT NOT NULL DEFAULT '',
    kind TEXT NOT NULL DEFAULT '',
    origin TEXT NOT NULL,
    created_ms INTEGER NOT NULL,
    last_seen_ms INTEGER,
    archived_ms INTEGER,
    UNIQUE (platform, server, login)
);
INSERT INTO trading_accounts (id, origin, name, created_ms)
    VALUES (1, 'legacy', 'Earlier history (no account)',
            CAST(strftime('%s', 'now') AS INTEGER) * 1000);
CREATE TABLE vostrel_account_aliases (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES trading_accounts(id),
    platform TEXT NOT NULL,
    server TEXT NOT NULL,
    login TEXT NOT NULL,
    created_ms INTEGER NOT NULL,
    UNIQUE (platform, server, login)
);
CREATE TABLE vostrel_account_pending (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    platform TEXT NOT NULL,
    server TEXT NOT NULL,
    login TEXT NOT NULL,
    currency TEXT NOT NULL DEFAULT '',
    broker TEXT NOT NULL DEFAULT '',
    first_seen_ms INTEGER NOT NULL,
    last_seen_ms INTEGER NOT NULL,
    UNIQUE (platform, server, login)
);

CREATE TABLE closed_trades_v43 AS SELECT * FROM closed_trades;
DROP TABLE closed_trades;
CREATE TABLE closed_trades (
    id INTEGER PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES trading_accounts(id),
    ext_kind TEXT NOT NULL,
    ext_id INTEGER NOT NULL,
    symbol TEXT NOT NULL,
    side TEXT NOT NULL,
    lots REAL NOT NULL,
    open_price REAL NOT NULL,
    close_price REAL NOT NULL,
    sl REAL NOT NULL DEFAULT 0,
    tp REAL NOT NULL DEFAULT 0,
    profit REAL NOT NULL,
    swap REAL NOT NULL DEFAULT 0,
    commission REAL NOT NULL DEFAULT 0,
    open_ms INTEGER NOT NULL,
    close_ms INTEGER NOT NULL,
    magic INTEGER NOT NULL DEFAULT 0,
    comment TEXT NOT NULL DEFAULT '',
    source TEXT NOT NULL DEFAULT '',
    seen_ms INTEGER NOT NULL,
    status TEXT NOT NULL DEFAULT 'active',
    position_id INTEGER,
    deal_id INTEGER,
    currency TEXT,
    UNIQUE (account_id, ext_kind, ext_id)
);
INSERT INTO closed_trades (id, account_id, ext_kind, ext_id, symbol, side, lots, open_price,
                           close_price, sl, tp, profit, swap, commission, open_ms, close_ms,
                           magic, comment, source, seen_ms)
    SELECT ticket, 1, 'legacy', ticket, symbol, side, lots, open_price, close_price, sl, tp,
           profit, swap, commission, open_ms, close_ms, magic, comment, source, seen_ms
    FROM closed_trades_v43;
CREATE INDEX idx_closed_trades_close ON closed_trades(close_ms);
CREATE INDEX idx_closed_trades_open ON closed_trades(open_ms);
CREATE INDEX idx_closed_trades_symbol ON closed_trades(symbol, close_ms);
CREATE INDEX idx_closed_trades_account ON closed_trades(account_id, close_ms);
CREATE INDEX idx_closed_trades_ext ON closed_trades(ext_id);

ALTER TABLE journal_entries RENAME COLUMN ticket TO trade_id;
ALTER TABLE journal_entry_tags RENAME COLUMN ticket TO trade_id;
ALTER TABLE journal_images RENAME COLUMN ticket TO trade_id;
ALTER TABLE journal_trade_playbooks RENAME COLUMN ticket TO trade_id;
ALTER TABLE journal_rule_answers RENAME COLUMN ticket TO trade_id;
ALTER TABLE trade_category_values RENAME COLUMN ticket TO trade_id;
ALTER TABLE trade_review_progress RENAME COLUMN ticket TO trade_id;

ALTER TABLE managed_trades ADD COLUMN account_id INTEGER;
UPDATE managed_trades SET account_id = 1;
ALTER TABLE trade_rule_trades ADD COLUMN account_id INTEGER;
UPDATE trade_rule_trades SET account_id = 1;
ALTER TABLE pretrade_checks ADD COLUMN account_id INTEGER;
UPDATE pretrade_checks SET account_id = 1;
ALTER TABLE trade_fills ADD COLUMN account_id INTEGER;
UPDATE trade_fills SET account_id = 1;
ALTER TABLE proposals ADD COLUMN account_id INTEGER;
UPDATE proposals SET account_id = 1 WHERE ticket <> 0 OR result LIKE 'ticket #%';

CREATE TABLE trading_days_new (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL REFERENCES trading_accounts(id),
    legacy_login TEXT NOT NULL DEFAULT '',
    day TEXT NOT NULL,
    offset_s INTEGER,
    created_ms INTEGER NOT NULL,
    updated_ms INTEGER NOT NULL,
    lesson TEXT NOT NULL DEFAULT '',
    lesson_ms INTEGER
);
INSERT INTO trading_days_new (id, account_id, legacy_login, day, offset_s, created_ms,
                              updated_ms, lesson, lesson_ms)
    SELECT id, 1, account, day, offset_s, created_ms, updated_ms, lesson, lesson_ms
    FROM trading_days;
-- Day ids are never handed out twice: the new table takes over the old
-- table's high-water mark before the old one (and its mark) goes.
INSERT INTO sqlite_sequence (name, seq)
    SELECT 'trading_days_new', seq FROM sqlite_sequence
    WHERE name = 'trading_days'
      AND NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'trading_days_new');
UPDATE sqlite_sequence
    SET seq = MAX(seq, (SELECT old.seq FROM sqlite_sequence old WHERE old.name = 'trading_days'))
    WHERE name = 'trading_days_new'
      AND EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'trading_days');
DROP TABLE trading_days;
ALTER TABLE trading_days_new RENAME TO trading_days;
CREATE UNIQUE INDEX ux_trading_days_account ON trading_days(account_id, day)
    WHERE account_id <> 1;
CREATE UNIQUE INDEX ux_trading_days_legacy ON trading_days(legacy_login, day)
    WHERE account_id = 1;

CREATE TABLE legacy_evidence (
    trade_id INTEGER NOT NULL,
    account_id INTEGER NOT NULL,
    fields_match INTEGER NOT NULL,
    detail TEXT NOT NULL DEFAULT '',
    seen_ms INTEGER NOT NULL,
    PRIMARY KEY (trade_id, account_id)
);
CREATE TABLE account_mappings (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_ms INTEGER NOT NULL,
    account_id INTEGER NOT NULL,
    mode TEXT NOT NULL,
    ext_kind TEXT NOT NULL,
    trades INTEGER NOT NULL,
    days INTEGER NOT NULL,
    live_rows INTEGER NOT NULL,
    reverted_ms INTEGER,
    note TEXT NOT NULL DEFAULT ''
);
CREATE TABLE account_mapping_items (
    mapping_id INTEGER NOT NULL REFERENCES account_mappings(id),
    tbl TEXT NOT NULL,
    row_id INTEGER NOT NULL,
    prev_account_id INTEGER,
    prev_ext_kind TEXT,
    PRIMARY KEY (mapping_id, tbl, row_id)
);
)sql",

    // 45: accounts remember their broker clock and last reported facts. A
    // stored value that is not the JSON document it should be is left alone
    // rather than failing the step.
    R"sql(
ALTER TABLE trading_accounts ADD COLUMN offset_s INTEGER;
ALTER TABLE trading_accounts ADD COLUMN offset_ms INTEGER;
ALTER TABLE trading_accounts ADD COLUMN info TEXT CHECK (info IS NULL OR json_valid(info));
UPDATE trading_accounts
    SET offset_s = (SELECT CAST(trim(v) AS INTEGER) FROM app_kv WHERE k = 'broker_offset_s')
    WHERE EXISTS (SELECT 1 FROM app_kv WHERE k = 'broker_offset_s' AND v GLOB '*[0-9]*')
      AND (id = 1
           OR id = (SELECT CASE WHEN json_valid(v) THEN json_extract(v, '$.id') END
                    FROM app_kv WHERE k = 'active_account'));
UPDATE trading_accounts
    SET info = (SELECT v FROM app_kv WHERE k = 'performance_account')
    WHERE id <> 1 AND login <> ''
      AND EXISTS (SELECT 1 FROM app_kv
                  WHERE k = 'performance_account'
                    AND CASE WHEN json_valid(v)
                             THEN json_type(v) = 'object'
                                  AND json_extract(v, '$.account') = trading_accounts.login
                                  AND json_extract(v, '$.server') = trading_accounts.server
                             ELSE 0 END);
)sql",

    // 46: statement imports
    R"sql(
ALTER TABLE trading_accounts ADD COLUMN currency_note TEXT NOT NULL DEFAULT '';
UPDATE trading_accounts
    SET currency = (SELECT upper(trim(json_extract(v, '$.currency'))) FROM app_kv
                    WHERE k = 'performance_account'),
        currency_note = 'recorded by the app before it told accounts apart'
    WHERE id = 1 AND currency = ''
      AND (SELECT CASE WHEN json_valid(v)
                       THEN CASE WHEN json_type(v, '$.currency') = 'text'
                                 THEN trim(json_extract(v, '$.currency')) END END
           FROM app_kv WHERE k = 'performance_account') <> '';
CREATE TABLE import_batches (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_ms INTEGER NOT NULL,
    account_id INTEGER NOT NULL REFERENCES trading_accounts(id),
    file_name TEXT NOT NULL,
    fingerprint TEXT NOT NULL,
    parser TEXT NOT NULL,
    settings TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(settings)),
    coverage_from_ms INTEGER,
    coverage_to_ms INTEGER,
    closing_balance REAL,
    trades_added INTEGER NOT NULL DEFAULT 0,
    trades_matched INTEGER NOT NULL DEFAULT 0,
    trades_enriched INTEGER NOT NULL DEFAULT 0,
    conflicts INTEGER NOT NULL DEFAULT 0,
    legacy_confirmed INTEGER NOT NULL DEFAULT 0,
    cash_added INTEGER NOT NULL DEFAULT 0,
    cash_matched INTEGER NOT NULL DEFAULT 0,
    skipped INTEGER NOT NULL DEFAULT 0,
    rejected INTEGER NOT NULL DEFAULT 0,
    reconciliation TEXT NOT NULL DEFAULT ''
        CHECK (reconciliation IN ('', 'agrees', 'differences', 'no_account')),
    summary TEXT CHECK (summary IS NULL OR json_valid(summary)),
    undone_ms INTEGER
);
CREATE TABLE trade_observations (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    trade_id INTEGER NOT NULL,
    source TEXT NOT NULL CHECK (source IN ('sync', 'import', 'repair')),
    batch_id INTEGER,
    symbol TEXT NOT NULL,
    side TEXT NOT NULL,
    lots REAL NOT NULL,
    open_price REAL NOT NULL,
    close_price REAL NOT NULL,
    sl REAL NOT NULL DEFAULT 0,
    tp REAL NOT NULL DEFAULT 0,
    profit REAL NOT NULL,
    swap REAL NOT NULL DEFAULT 0,
    commission REAL NOT NULL DEFAULT 0,
    fee REAL NOT NULL DEFAULT 0,
    open_ms INTEGER NOT NULL,
    close_ms INTEGER NOT NULL,
    position_id INTEGER,
    deal_id INTEGER,
    parent_ext_id INTEGER,
    row_ref TEXT NOT NULL DEFAULT '',
    observed_ms INTEGER NOT NULL
);
CREATE INDEX idx_trade_observations_trade ON trade_observations(trade_id, batch_id);
CREATE TABLE account_cash_flows (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL,
    batch_id INTEGER,
    ext_id INTEGER NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('deposit', 'withdrawal', 'credit', 'bonus', 'interest',
                                       'fee', 'adjustment', 'other')),
    amount REAL NOT NULL,
    time_ms INTEGER NOT NULL,
    comment TEXT NOT NULL DEFAULT ''
);
CREATE INDEX idx_account_cash_flows_key ON account_cash_flows(account_id, ext_id, kind);
CREATE TABLE import_conflicts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    batch_id INTEGER NOT NULL,
    trade_id INTEGER,
    cash_flow_id INTEGER,
    field TEXT NOT NULL,
    existing TEXT NOT NULL CHECK (json_valid(existing)),
    incoming TEXT NOT NULL CHECK (json_valid(incoming)),
    resolved_ms INTEGER,
    resolution TEXT CHECK (resolution IS NULL OR resolution IN ('keep', 'statement'))
);
CREATE INDEX idx_import_conflicts_open ON import_conflicts(resolved_ms, batch_id);
CREATE TABLE import_changes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    batch_id INTEGER NOT NULL,
    trade_id INTEGER,
    cash_flow_id INTEGER,
    field TEXT NOT NULL,
    before TEXT CHECK (before IS NULL OR json_valid(before)),
    after TEXT CHECK (after IS NULL OR json_valid(after)),
    kind TEXT NOT NULL CHECK (kind IN ('enrich', 'resolve', 'reactivate', 'account')),
    at_ms INTEGER NOT NULL
);
CREATE INDEX idx_import_changes_batch ON import_changes(batch_id);
CREATE INDEX idx_import_changes_trade ON import_changes(trade_id);
)sql",

    // 47: import undo
    R"sql(
ALTER TABLE import_batches ADD COLUMN trades_reactivated INTEGER NOT NULL DEFAULT 0;
ALTER TABLE closed_trades ADD COLUMN withdrawn_batch INTEGER;
CREATE INDEX idx_closed_trades_withdrawn ON closed_trades(withdrawn_batch)
    WHERE withdrawn_batch IS NOT NULL;
ALTER TABLE import_changes ADD COLUMN account_id INTEGER;
ALTER TABLE legacy_evidence ADD COLUMN by_sync INTEGER NOT NULL DEFAULT 0;
UPDATE legacy_evidence SET by_sync = 1
    WHERE NOT EXISTS (SELECT 1 FROM trade_observations o
                      JOIN import_batches b ON b.id = o.batch_id
                      WHERE o.trade_id = legacy_evidence.trade_id
                        AND b.account_id = legacy_evidence.account_id);
CREATE TABLE import_cash_seen (
    batch_id INTEGER NOT NULL,
    cash_flow_id INTEGER NOT NULL,
    PRIMARY KEY (batch_id, cash_flow_id)
);
INSERT OR IGNORE INTO import_cash_seen (batch_id, cash_flow_id)
    SELECT batch_id, id FROM account_cash_flows WHERE batch_id IS NOT NULL;
CREATE TABLE import_undo_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    batch_id INTEGER NOT NULL,
    at_ms INTEGER NOT NULL,
    summary TEXT NOT NULL,
    detail TEXT NOT NULL CHECK (json_valid(detail))
);
)sql",

    // 48: rule versions; the existing rules are recorded as versions by the
    // step's own upgrade code
    R"sql(
CREATE TABLE rule_versions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    rule_id INTEGER NOT NULL,
    version INTEGER NOT NULL,
    config TEXT NOT NULL,
    full_hash TEXT NOT NULL,
    behaviour_fp TEXT NOT NULL,
    name_at_creation TEXT NOT NULL,
    created_ms INTEGER NOT NULL,
    app_version TEXT NOT NULL DEFAULT '',
    engine_note TEXT NOT NULL DEFAULT '',
    origin TEXT NOT NULL
        CHECK (origin IN ('created', 'edited', 'run', 'upgrade', 'restored')),
    created_at_upgrade INTEGER NOT NULL DEFAULT 0,
    UNIQUE (rule_id, version)
);
CREATE TRIGGER rule_versions_immutable BEFORE UPDATE ON rule_versions
BEGIN
    SELECT RAISE(ABORT, 'rule versions are immutable');
END;
CREATE TRIGGER rule_versions_kept BEFORE DELETE ON rule_versions
BEGIN
    SELECT RAISE(ABORT, 'rule versions are kept');
END;
CREATE TABLE rule_deployments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    rule_id INTEGER NOT NULL,
    version_id INTEGER NOT NULL REFERENCES rule_versions(id),
    mode TEXT NOT NULL CHECK (mode IN ('paper', 'live')),
    symbols TEXT NOT NULL CHECK (json_valid(symbols)),
    enabled INTEGER NOT NULL,
    account_id INTEGER,
    from_ms INTEGER NOT NULL,
    to_ms INTEGER,
    reason TEXT NOT NULL DEFAULT ''
);
CREATE INDEX idx_rule_deployments_rule ON rule_deployments(rule_id, from_ms);
CREATE UNIQUE INDEX ux_rule_deployments_open ON rule_deployments(rule_id) WHERE to_ms IS NULL;
CREATE TABLE rule_version_baselines (
    version_id INTEGER PRIMARY KEY REFERENCES rule_versions(id),
    backtest_id INTEGER NOT NULL,
    linked_ms INTEGER NOT NULL,
    origin TEXT NOT NULL CHECK (origin IN ('chosen', 'created_from', 'upgrade')),
    snapshot TEXT NOT NULL CHECK (json_valid(snapshot)),
    compat TEXT NOT NULL CHECK (json_valid(compat)),
    run_deleted_ms INTEGER
);
CREATE INDEX idx_rule_version_baselines_run ON rule_version_baselines(backtest_id);
CREATE TABLE rule_baseline_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    version_id INTEGER NOT NULL,
    backtest_id INTEGER,
    action TEXT NOT NULL CHECK (action IN ('link', 'unlink', 'run_deleted')),
    at_ms INTEGER NOT NULL,
    detail TEXT NOT NULL DEFAULT ''
);
CREATE TABLE rules_deleted (
    rule_id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    config TEXT NOT NULL,
    symbols TEXT NOT NULL,
    mode TEXT NOT NULL,
    enabled INTEGER NOT NULL,
    backtest_id INTEGER,
    created_at INTEGER NOT NULL,
    deleted_ms INTEGER NOT NULL
);
CREATE TABLE rule_evaluations (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    rule_id INTEGER NOT NULL,
    version_id INTEGER NOT NULL,
    account_id INTEGER NOT NULL DEFAULT 0,
    symbol TEXT NOT NULL,
    timeframe TEXT NOT NULL,
    bar_time INTEGER NOT NULL,
    first_ms INTEGER NOT NULL,
    evaluated_ms INTEGER NOT NULL,
    runs INTEGER NOT NULL DEFAULT 1,
    mode TEXT NOT NULL CHECK (mode IN ('paper', 'live')),
    outcome TEXT NOT NULL CHECK (outcome IN ('no_signal', 'blocked', 'proposed', 'paper_opened',
                                             'exit_proposed', 'no_data', 'error')),
    reason TEXT NOT NULL DEFAULT '',
    side TEXT NOT NULL DEFAULT '' CHECK (side IN ('', 'BUY', 'SELL')),
    detail TEXT NOT NULL DEFAULT '',
    proposal_id INTEGER,
    paper_id INTEGER,
    UNIQUE (version_id, account_id, symbol, bar_time)
);
CREATE INDEX idx_rule_evaluations_rule ON rule_evaluations(rule_id, evaluated_ms);
ALTER TABLE proposals ADD COLUMN rule_id INTEGER;
ALTER TABLE proposals ADD COLUMN rule_version_id INTEGER;
CREATE INDEX idx_proposals_rule_version ON proposals(rule_version_id)
    WHERE rule_version_id IS NOT NULL;
ALTER TABLE paper_signals ADD COLUMN rule_version_id INTEGER;
CREATE INDEX idx_paper_signals_rule_version ON paper_signals(rule_version_id)
    WHERE rule_version_id IS NOT NULL;
)sql",

    // 49
    R"sql(
CREATE TABLE health_errors (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    at_ms INTEGER NOT NULL,
    rule_id INTEGER NOT NULL,
    version_id INTEGER,
    what TEXT NOT NULL CHECK (what IN ('evaluations', 'version', 'alerts')),
    message TEXT NOT NULL
);
CREATE INDEX idx_health_errors_rule ON health_errors(rule_id, at_ms);
)sql",

    // 50
    R"sql(
CREATE TABLE rule_health_settings (
    rule_id INTEGER PRIMARY KEY,
    settings TEXT NOT NULL CHECK (json_valid(settings)),
    updated_ms INTEGER NOT NULL
);
CREATE TABLE health_alerts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    rule_id INTEGER NOT NULL,
    version_id INTEGER NOT NULL,
    account_id INTEGER NOT NULL DEFAULT 0,
    kind TEXT NOT NULL CHECK (kind IN ('costs', 'blocked', 'coverage', 'review')),
    condition_key TEXT NOT NULL,
    "window" TEXT NOT NULL CHECK (json_valid("window")),
    measured TEXT NOT NULL CHECK (json_valid(measured)),
    reference TEXT NOT NULL CHECK (json_valid(reference)),
    sample INTEGER NOT NULL,
    coverage REAL,
    evidence TEXT NOT NULL CHECK (json_valid(evidence)),
    opened_ms INTEGER NOT NULL,
    notify TEXT NOT NULL CHECK (notify IN ('due', 'cooldown')),
    last_measured TEXT NOT NULL CHECK (json_valid(last_measured)),
    last_seen_ms INTEGER NOT NULL,
    notified_ms INTEGER,
    notified_via TEXT NOT NULL DEFAULT '',
    resolved_ms INTEGER,
    resolved_reason TEXT NOT NULL DEFAULT ''
        CHECK (resolved_reason IN ('', 'cleared', 'insufficient', 'off', 'not_monitored')),
    seen_ms INTEGER
);
CREATE UNIQUE INDEX idx_health_alerts_open ON health_alerts(version_id, account_id, kind)
    WHERE resolved_ms IS NULL;
CREATE INDEX idx_health_alerts_rule ON health_alerts(rule_id, opened_ms);
CREATE TRIGGER health_alerts_evidence_kept
BEFORE UPDATE OF rule_id, version_id, account_id, kind, condition_key, "window", measured,
                 reference, sample, coverage, evidence, opened_ms, notify
ON health_alerts
BEGIN
    SELECT RAISE(ABORT, 'a health alert keeps the evidence it was opened with');
END;
)sql",

    // 51: the stock research store
    R"sql(
CREATE TABLE research_instruments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    provider TEXT NOT NULL,
    provider_id TEXT NOT NULL,
    ticker TEXT NOT NULL,
    display_ticker TEXT NOT NULL,
    name TEXT NOT NULL DEFAULT '',
    exchange TEXT NOT NULL DEFAULT '',
    asset_type TEXT NOT NULL DEFAULT '',
    is_active INTEGER NOT NULL DEFAULT 1,
    listing_currency TEXT NOT NULL DEFAULT 'USD',
    timezone TEXT NOT NULL DEFAULT 'America/New_York',
    start_date TEXT,
    end_date TEXT,
    issuer_name TEXT,
    description TEXT,
    sector TEXT,
    industry TEXT,
    is_adr INTEGER,
    reporting_currency TEXT,
    source_meta TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(source_meta)),
    created_ms INTEGER NOT NULL,
    updated_ms INTEGER NOT NULL,
    UNIQUE (provider, provider_id)
);
CREATE INDEX idx_research_instruments_ticker ON research_instruments(ticker);
CREATE TABLE research_bars (
    instrument_id INTEGER NOT NULL,
    interval TEXT NOT NULL,
    date TEXT NOT NULL,
    open REAL NOT NULL,
    high REAL NOT NULL,
    low REAL NOT NULL,
    close REAL NOT NULL,
    volume REAL NOT NULL,
    adj_open REAL NOT NULL,
    adj_high REAL NOT NULL,
    adj_low REAL NOT NULL,
    adj_close REAL NOT NULL,
    adj_volume REAL NOT NULL,
    div_cash REAL NOT NULL DEFAULT 0,
    split_factor REAL NOT NULL DEFAULT 1,
    source TEXT NOT NULL,
    fetched_ms INTEGER NOT NULL,
    PRIMARY KEY (instrument_id, interval, date)
) WITHOUT ROWID;
CREATE TABLE research_series (
    instrument_id INTEGER NOT NULL,
    interval TEXT NOT NULL,
    source TEXT NOT NULL,
    basis TEXT NOT NULL,
    session TEXT NOT NULL,
    currency TEXT NOT NULL,
    first_date TEXT,
    last_date TEXT,
    full_fetched_ms INTEGER,
    fetched_ms INTEGER NOT NULL,
    PRIMARY KEY (instrument_id, interval, source, basis, session, currency)
);
CREATE TABLE research_revisions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    instrument_id INTEGER NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('prices', 'split', 'dividend', 'statement',
                                       'sec_restatement', 'source')),
    at_ms INTEGER NOT NULL,
    detail TEXT NOT NULL
);
CREATE INDEX idx_research_revisions ON research_revisions(instrument_id, at_ms);
CREATE TABLE research_statements (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    instrument_id INTEGER NOT NULL,
    year INTEGER NOT NULL,
    quarter INTEGER NOT NULL,
    release_date TEXT NOT NULL,
    fetched_ms INTEGER NOT NULL,
    data TEXT NOT NULL CHECK (json_valid(data)),
    basis TEXT NOT NULL CHECK (basis IN ('provider_default', 'as_reported')),
    content_hash TEXT NOT NULL,
    revised_ms INTEGER,
    superseded_ms INTEGER
);
CREATE INDEX idx_research_statements ON research_statements(instrument_id, year, quarter);
CREATE TABLE research_definitions (
    data_code TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    statement_type TEXT NOT NULL DEFAULT '',
    units TEXT NOT NULL DEFAULT '',
    fetched_ms INTEGER NOT NULL
);
CREATE TABLE research_daily_metrics (
    instrument_id INTEGER NOT NULL,
    date TEXT NOT NULL,
    market_cap REAL,
    enterprise_val REAL,
    pe_ratio REAL,
    pb_ratio REAL,
    trailing_peg_1y REAL,
    fetched_ms INTEGER NOT NULL,
    PRIMARY KEY (instrument_id, date)
) WITHOUT ROWID;
CREATE TABLE research_profiles (
    ticker TEXT PRIMARY KEY,
    perma_ticker TEXT,
    data TEXT NOT NULL CHECK (json_valid(data)),
    fetched_ms INTEGER NOT NULL
);
CREATE TABLE research_news (
    instrument_id INTEGER NOT NULL,
    news_id INTEGER NOT NULL,
    title TEXT NOT NULL,
    url TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    published TEXT NOT NULL,
    source TEXT NOT NULL DEFAULT '',
    fetched_ms INTEGER NOT NULL,
    PRIMARY KEY (instrument_id, news_id)
);
CREATE TABLE research_fetches (
    instrument_id INTEGER NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('meta', 'profile', 'statements', 'daily', 'news',
                                       'definitions', 'refresh')),
    fetched_ms INTEGER NOT NULL,
    marker TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (instrument_id, kind)
);
CREATE TABLE research_requests (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    at_ms INTEGER NOT NULL,
    endpoint_kind TEXT NOT NULL,
    status TEXT NOT NULL
);
CREATE INDEX idx_research_requests_at ON research_requests(at_ms);
CREATE TABLE research_watchlist (
    instrument_id INTEGER PRIMARY KEY,
    position INTEGER NOT NULL,
    added_ms INTEGER NOT NULL
);
CREATE TABLE research_config (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    plan TEXT NOT NULL DEFAULT 'free',
    key_status TEXT NOT NULL DEFAULT 'unknown'
        CHECK (key_status IN ('unknown', 'ok', 'invalid')),
    key_checked_ms INTEGER
);
INSERT INTO research_config (id) VALUES (1);
)sql",

    // 52: research evidence, analyses, theses and briefs
    R"sql(
CREATE TABLE research_snapshots (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    instrument_id INTEGER NOT NULL,
    created_ms INTEGER NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('analysis', 'thesis', 'changes', 'brief')),
    evidence TEXT NOT NULL CHECK (json_valid(evidence)),
    evidence_hash TEXT NOT NULL
);
CREATE INDEX idx_research_snapshots ON research_snapshots(instrument_id, evidence_hash);
CREATE TABLE research_analyses (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    instrument_id INTEGER NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('analysis', 'changes')),
    snapshot_id INTEGER NOT NULL,
    base_snapshot_id INTEGER,
    created_ms INTEGER NOT NULL,
    provider TEXT NOT NULL,
    model TEXT NOT NULL,
    evidence_hash TEXT NOT NULL,
    response TEXT NOT NULL CHECK (json_valid(response)),
    flags TEXT NOT NULL DEFAULT '[]' CHECK (json_valid(flags)),
    attempts INTEGER NOT NULL DEFAULT 1,
    cost_usd REAL
);
CREATE INDEX idx_research_analyses ON research_analyses(instrument_id, kind, created_ms);
CREATE TABLE research_theses (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    instrument_id INTEGER NOT NULL UNIQUE,
    created_ms INTEGER NOT NULL
);
CREATE TABLE research_thesis_revisions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    thesis_id INTEGER NOT NULL,
    rev INTEGER NOT NULL,
    created_ms INTEGER NOT NULL,
    author TEXT NOT NULL CHECK (author IN ('user', 'ai_draft_confirmed')),
    rationale TEXT NOT NULL DEFAULT '',
    bull TEXT NOT NULL DEFAULT '',
    bear TEXT NOT NULL DEFAULT '',
    assumptions TEXT NOT NULL DEFAULT '[]' CHECK (json_valid(assumptions)),
    metrics_watch TEXT NOT NULL DEFAULT '[]' CHECK (json_valid(metrics_watch)),
    notes TEXT NOT NULL DEFAULT '',
    snapshot_id INTEGER,
    evidence_removed_ms INTEGER,
    analysis_id INTEGER,
    UNIQUE (thesis_id, rev)
);
CREATE TRIGGER research_thesis_words_kept
BEFORE UPDATE OF thesis_id, rev, created_ms, author, rationale, bull, bear, assumptions,
                 metrics_watch, notes, analysis_id
ON research_thesis_revisions
BEGIN
    SELECT RAISE(ABORT, 'a saved thesis revision is never rewritten');
END;
CREATE TRIGGER research_thesis_revisions_kept BEFORE DELETE ON research_thesis_revisions
BEGIN
    SELECT RAISE(ABORT, 'saved thesis revisions are kept');
END;
CREATE TABLE research_briefs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_ms INTEGER NOT NULL,
    status TEXT NOT NULL CHECK (status IN ('ok', 'failed')),
    kind TEXT NOT NULL DEFAULT 'research',
    run_trigger TEXT NOT NULL CHECK (run_trigger IN ('manual', 'schedule')),
    snapshot_ids TEXT NOT NULL DEFAULT '[]' CHECK (json_valid(snapshot_ids)),
    evidence_key TEXT NOT NULL DEFAULT '',
    content TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(content)),
    ai TEXT CHECK (ai IS NULL OR json_valid(ai)),
    ai_note TEXT,
    provider TEXT,
    model TEXT,
    error TEXT
);
ALTER TABLE research_config ADD COLUMN brief_enabled INTEGER NOT NULL DEFAULT 0;
ALTER TABLE research_config ADD COLUMN brief_time TEXT NOT NULL DEFAULT '08:00';
ALTER TABLE research_config ADD COLUMN brief_days TEXT NOT NULL DEFAULT '1,2,3,4,5';
ALTER TABLE research_config ADD COLUMN brief_ai INTEGER NOT NULL DEFAULT 1;
ALTER TABLE research_config ADD COLUMN brief_last_scheduled_ms INTEGER;
)sql",

    // 53: SEC EDGAR identity and filings
    R"sql(
ALTER TABLE research_instruments ADD COLUMN cik TEXT;
ALTER TABLE research_instruments ADD COLUMN cik_status TEXT NOT NULL DEFAULT 'unchecked'
    CHECK (cik_status IN ('unchecked', 'mapped', 'unmapped'));
ALTER TABLE research_instruments ADD COLUMN cik_note TEXT;
ALTER TABLE research_instruments ADD COLUMN cik_checked_ms INTEGER;
ALTER TABLE research_instruments ADD COLUMN fundamentals_source TEXT;
ALTER TABLE research_config ADD COLUMN fundamentals_source TEXT NOT NULL DEFAULT 'sec_edgar';
CREATE TABLE research_sec_tickers (
    ticker TEXT NOT NULL,
    cik TEXT NOT NULL,
    name TEXT NOT NULL,
    exchange TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (ticker, cik)
);
CREATE TABLE research_sec_fetches (
    key TEXT PRIMARY KEY,
    fetched_ms INTEGER NOT NULL,
    marker TEXT NOT NULL DEFAULT ''
);
CREATE TABLE research_sec_companies (
    cik TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    entity_type TEXT NOT NULL DEFAULT '',
    sic TEXT NOT NULL DEFAULT '',
    sic_description TEXT NOT NULL DEFAULT '',
    fiscal_year_end TEXT NOT NULL DEFAULT '',
    tickers TEXT NOT NULL DEFAULT '[]' CHECK (json_valid(tickers)),
    exchanges TEXT NOT NULL DEFAULT '[]' CHECK (json_valid(exchanges)),
    former_names TEXT NOT NULL DEFAULT '[]' CHECK (json_valid(former_names)),
    filings TEXT NOT NULL DEFAULT '[]' CHECK (json_valid(filings)),
    fetched_ms INTEGER NOT NULL
);
CREATE TABLE research_sec_facts (
    cik TEXT NOT NULL,
    taxonomy TEXT NOT NULL CHECK (taxonomy IN ('us-gaap', 'dei')),
    concept TEXT NOT NULL,
    unit TEXT NOT NULL,
    start_date TEXT NOT NULL DEFAULT '',
    end_date TEXT NOT NULL,
    val REAL NOT NULL,
    accn TEXT NOT NULL,
    fy INTEGER,
    fp TEXT,
    form TEXT NOT NULL DEFAULT '',
    filed TEXT NOT NULL DEFAULT '',
    frame TEXT,
    first_seen_ms INTEGER NOT NULL,
    PRIMARY KEY (cik, taxonomy, concept, unit, start_date, end_date, accn)
) WITHOUT ROWID;
)sql",

    // 54
    R"sql(
CREATE TABLE onboarding (
    id INTEGER PRIMARY KEY CHECK (id = 1),       -- there is never more than the one row
    schema_v INTEGER NOT NULL DEFAULT 1,         -- format of the row; every write stores 1
    path TEXT CHECK (path IS NULL OR path IN ('A', 'B', 'C')),  -- NULL = not chosen
    dismissed_ms INTEGER,                        -- set while Get started is folded away
    recognized_ms INTEGER,                       -- a returning user's setup was found on the first read
    steps TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(steps)),
        -- {step id: {state: done | skipped, updated_ms, skipped}}
    risk_ack_fp TEXT,                            -- risk limits' fingerprint the trader reviewed
    risk_ack_ms INTEGER,                         -- when the trader said so
    created_ms INTEGER NOT NULL,                 -- when the row was first written
    updated_ms INTEGER NOT NULL                  -- when a command last changed it
);
)sql",

    // 55
    R"sql(
CREATE TABLE usage_events (
    id INTEGER PRIMARY KEY,
    schema_v INTEGER NOT NULL DEFAULT 1,
    name TEXT NOT NULL,
    props TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(props)),
    at_ms INTEGER NOT NULL,
    seq INTEGER NOT NULL,
    app_version TEXT NOT NULL,
    demo INTEGER NOT NULL DEFAULT 0,
    dedup_key TEXT NOT NULL UNIQUE
);
CREATE INDEX usage_events_seq ON usage_events(seq);
)sql",

    // 56: the setup radar
    R"sql(
CREATE TABLE radar_setups (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_ms INTEGER NOT NULL,
    updated_ms INTEGER NOT NULL,
    archived INTEGER NOT NULL DEFAULT 0,
    current_revision_id INTEGER,
    monitor_enabled INTEGER NOT NULL DEFAULT 0,
    notify INTEGER NOT NULL DEFAULT 1,
    notify_phone INTEGER NOT NULL DEFAULT 0,
    notify_chat INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE radar_revisions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    setup_id INTEGER NOT NULL REFERENCES radar_setups(id),
    revision INTEGER NOT NULL,
    schema_v INTEGER NOT NULL DEFAULT 1,
    created_ms INTEGER NOT NULL,
    name TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    timeframe TEXT NOT NULL,
    conditions TEXT NOT NULL CHECK (json_valid(conditions)),
    scope TEXT NOT NULL CHECK (json_valid(scope)),
    playbook_version_id INTEGER REFERENCES playbook_versions(id),
    playbook TEXT CHECK (playbook IS NULL OR json_valid(playbook)),
    fingerprint TEXT NOT NULL,
    UNIQUE (setup_id, revision)
);
CREATE INDEX radar_revisions_playbook ON radar_revisions(playbook_version_id);
CREATE TRIGGER radar_revisions_immutable BEFORE UPDATE ON radar_revisions
BEGIN
    SELECT RAISE(ABORT, 'radar setup revisions are immutable');
END;
CREATE TRIGGER radar_revisions_kept BEFORE DELETE ON radar_revisions
BEGIN
    SELECT RAISE(ABORT, 'radar setup revisions are kept');
END;
CREATE TABLE radar_scans (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    setup_id INTEGER NOT NULL REFERENCES radar_setups(id),
    revision_id INTEGER NOT NULL REFERENCES radar_revisions(id),
    trigger TEXT NOT NULL CHECK (trigger IN ('manual', 'monitor')),
    started_ms INTEGER NOT NULL,
    finished_ms INTEGER NOT NULL,
    account_id INTEGER NOT NULL,
    login TEXT NOT NULL DEFAULT '',
    server TEXT NOT NULL DEFAULT '',
    platform TEXT NOT NULL DEFAULT '',
    symbols TEXT NOT NULL DEFAULT '[]' CHECK (json_valid(symbols)),
    status TEXT NOT NULL CHECK (status IN ('ok', 'partial', 'failed', 'discarded')),
    summary TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(summary)),
    error TEXT
);
CREATE INDEX radar_scans_setup ON radar_scans(setup_id, started_ms);
CREATE TABLE radar_symbol_state (
    setup_id INTEGER NOT NULL,
    revision_id INTEGER NOT NULL,
    account_id INTEGER NOT NULL,
    source TEXT NOT NULL DEFAULT 'broker',
    requested_symbol TEXT NOT NULL,
    symbol TEXT NOT NULL DEFAULT '',
    timeframe TEXT NOT NULL,
    last_bar_secs INTEGER,
    last_outcome TEXT NOT NULL
        CHECK (last_outcome IN ('matched', 'not_matched', 'unavailable')),
    last_reason TEXT NOT NULL DEFAULT '',
    last_eval TEXT CHECK (last_eval IS NULL OR json_valid(last_eval)),
    scan_id INTEGER,
    updated_ms INTEGER NOT NULL,
    PRIMARY KEY (setup_id, revision_id, account_id, requested_symbol)
) WITHOUT ROWID;
)sql",

    // 57: radar candidates
    R"sql(
ALTER TABLE radar_symbol_state ADD COLUMN baseline_done INTEGER NOT NULL DEFAULT 0;
ALTER TABLE radar_symbol_state ADD COLUMN armed INTEGER NOT NULL DEFAULT 0;
ALTER TABLE radar_symbol_state ADD COLUMN retry_after_ms INTEGER;
ALTER TABLE radar_symbol_state ADD COLUMN fail_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE radar_symbol_state ADD COLUMN last_ok_ms INTEGER;
ALTER TABLE radar_symbol_state ADD COLUMN last_attempt_ms INTEGER;
CREATE TABLE radar_candidates (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    event_key TEXT NOT NULL UNIQUE,
    setup_id INTEGER NOT NULL REFERENCES radar_setups(id),
    revision_id INTEGER NOT NULL REFERENCES radar_revisions(id),
    fingerprint TEXT NOT NULL,
    scan_id INTEGER,
    trigger TEXT NOT NULL CHECK (trigger IN ('manual', 'monitor')),
    account_id INTEGER NOT NULL,
    login TEXT NOT NULL DEFAULT '',
    server TEXT NOT NULL DEFAULT '',
    platform TEXT NOT NULL DEFAULT '',
    symbol TEXT NOT NULL,
    requested_symbol TEXT NOT NULL,
    timeframe TEXT NOT NULL,
    bar_secs INTEGER NOT NULL,
    bar_time TEXT NOT NULL,
    observed_ms INTEGER NOT NULL,
    initial INTEGER NOT NULL DEFAULT 0,
    after_gap INTEGER NOT NULL DEFAULT 0,
    notify INTEGER NOT NULL DEFAULT 0,
    evidence TEXT NOT NULL CHECK (json_valid(evidence)),
    playbook TEXT CHECK (playbook IS NULL OR json_valid(playbook)),
    state TEXT NOT NULL DEFAULT 'new'
        CHECK (state IN ('new', 'reviewed', 'watching', 'planned', 'dismissed')),
    state_ms INTEGER NOT NULL,
    dismiss_reason TEXT,
    note TEXT,
    note_ms INTEGER,
    last_reassessed_ms INTEGER,
    still_matching INTEGER,
    reassess_note TEXT
);
CREATE INDEX radar_candidates_setup ON radar_candidates(setup_id, observed_ms);
CREATE INDEX radar_candidates_symbol
    ON radar_candidates(revision_id, account_id, requested_symbol, bar_secs);
CREATE INDEX radar_candidates_scan ON radar_candidates(scan_id);
CREATE TRIGGER radar_candidates_evidence_immutable
BEFORE UPDATE OF event_key, setup_id, revision_id, fingerprint, scan_id, trigger, account_id,
                 login, server, platform, symbol, requested_symbol, timeframe, bar_secs,
                 bar_time, observed_ms, initial, after_gap, notify, evidence, playbook
ON radar_candidates
BEGIN
    SELECT RAISE(ABORT, 'radar candidate evidence is immutable');
END;
CREATE TABLE radar_candidate_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    candidate_id INTEGER NOT NULL REFERENCES radar_candidates(id),
    at_ms INTEGER NOT NULL,
    kind TEXT NOT NULL,
    detail TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(detail))
);
CREATE INDEX radar_candidate_events_candidate ON radar_candidate_events(candidate_id, at_ms);
CREATE INDEX radar_candidate_events_kind ON radar_candidate_events(kind, at_ms);
)sql",

    // 58
    R"sql(
CREATE TABLE radar_candidate_plans (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    candidate_id INTEGER NOT NULL REFERENCES radar_candidates(id),
    account_id INTEGER NOT NULL,
    day TEXT NOT NULL,
    plan_version INTEGER NOT NULL,
    request_key TEXT NOT NULL UNIQUE,
    at_ms INTEGER NOT NULL
);
CREATE INDEX radar_candidate_plans_candidate ON radar_candidate_plans(candidate_id);
CREATE INDEX radar_candidate_plans_day ON radar_candidate_plans(account_id, day);
CREATE TABLE radar_candidate_trades (
    candidate_id INTEGER NOT NULL REFERENCES radar_candidates(id),
    trade_id INTEGER NOT NULL,
    account_id INTEGER NOT NULL,
    linked_ms INTEGER NOT NULL,
    PRIMARY KEY (candidate_id, trade_id)
) WITHOUT ROWID;
)sql",

    // 59
    R"sql(
ALTER TABLE radar_candidates ADD COLUMN review_rev INTEGER NOT NULL DEFAULT 0;
CREATE TABLE phone_ops (
    pairing TEXT NOT NULL,
    op_id TEXT NOT NULL,
    kind TEXT NOT NULL,
    payload_hash TEXT NOT NULL,
    status TEXT NOT NULL CHECK (status IN ('done', 'refused', 'abandoned')),
    code TEXT,
    message TEXT NOT NULL DEFAULT '',
    result TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(result)),
    created_ms INTEGER NOT NULL,
    PRIMARY KEY (pairing, op_id)
) WITHOUT ROWID;
CREATE INDEX phone_ops_created ON phone_ops(created_ms);
)sql",

    // 60
    R"sql(
ALTER TABLE research_series ADD COLUMN revision INTEGER NOT NULL DEFAULT 1;
)sql",

    // 61: research rows join the radar. Scans and candidates are rebuilt
    // under temporary names and renamed into place once the old tables are
    // gone; ids and AUTOINCREMENT marks are kept. The step's upgrade code
    // compares row counts and sums before and after.
    R"sql(
CREATE TEMP TABLE radar_v61_seq AS
    SELECT name, seq FROM main.sqlite_sequence WHERE name IN ('radar_scans', 'radar_candidates');

ALTER TABLE radar_setups ADD COLUMN source TEXT NOT NULL DEFAULT 'broker'
    CHECK (source IN ('broker', 'research'));
CREATE TRIGGER radar_setups_source_fixed BEFORE UPDATE OF source ON radar_setups
WHEN NEW.source IS NOT OLD.source
BEGIN
    SELECT RAISE(ABORT, 'a radar setup''s source is fixed when it is created');
END;

CREATE TABLE radar_scans_v61 (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    setup_id INTEGER NOT NULL REFERENCES radar_setups(id),
    revision_id INTEGER NOT NULL REFERENCES radar_revisions(id),
    trigger TEXT NOT NULL CHECK (trigger IN ('manual', 'monitor')),
    started_ms INTEGER NOT NULL,
    finished_ms INTEGER NOT NULL,
    source TEXT NOT NULL DEFAULT 'broker' CHECK (source IN ('broker', 'research')),
    account_id INTEGER,
    login TEXT NOT NULL DEFAULT '',
    server TEXT NOT NULL DEFAULT '',
    platform TEXT NOT NULL DEFAULT '',
    symbols TEXT NOT NULL DEFAULT '[]' CHECK (json_valid(symbols)),
    status TEXT NOT NULL CHECK (status IN ('ok', 'partial', 'failed', 'discarded')),
    summary TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(summary)),
    error TEXT,
    CHECK ((source = 'broker' AND account_id IS NOT NULL)
           OR (source = 'research' AND account_id IS NULL))
);
INSERT INTO radar_scans_v61 (id, setup_id, revision_id, trigger, started_ms, finished_ms, source,
                             account_id, login, server, platform, symbols, status, summary, error)
    SELECT id, setup_id, revision_id, trigger, started_ms, finished_ms, 'broker', account_id,
           login, server, platform, symbols, status, summary, error
    FROM radar_scans;

CREATE TABLE radar_candidates_v61 (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    event_key TEXT NOT NULL UNIQUE,
    setup_id INTEGER NOT NULL REFERENCES radar_setups(id),
    revision_id INTEGER NOT NULL REFERENCES radar_revisions(id),
    fingerprint TEXT NOT NULL,
    scan_id INTEGER,
    trigger TEXT NOT NULL CHECK (trigger IN ('manual', 'monitor')),
    account_id INTEGER,
    login TEXT NOT NULL DEFAULT '',
    server TEXT NOT NULL DEFAULT '',
    platform TEXT NOT NULL DEFAULT '',
    source TEXT NOT NULL DEFAULT 'broker' CHECK (source IN ('broker', 'research')),
    instrument_id INTEGER REFERENCES research_instruments(id),
    session_date TEXT,
    symbol TEXT NOT NULL,
    requested_symbol TEXT NOT NULL,
    timeframe TEXT NOT NULL,
    bar_secs INTEGER NOT NULL,
    bar_time TEXT NOT NULL,
    observed_ms INTEGER NOT NULL,
    initial INTEGER NOT NULL DEFAULT 0,
    after_gap INTEGER NOT NULL DEFAULT 0,
    notify INTEGER NOT NULL DEFAULT 0,
    evidence TEXT NOT NULL CHECK (json_valid(evidence)),
    playbook TEXT CHECK (playbook IS NULL OR json_valid(playbook)),
    state TEXT NOT NULL DEFAULT 'new'
        CHECK (state IN ('new', 'reviewed', 'watching', 'planned', 'dismissed')),
    state_ms INTEGER NOT NULL,
    dismiss_reason TEXT,
    note TEXT,
    note_ms INTEGER,
    last_reassessed_ms INTEGER,
    still_matching INTEGER,
    reassess_note TEXT,
    review_rev INTEGER NOT NULL DEFAULT 0,
    evidence_removed_ms INTEGER,
    CHECK ((source = 'broker' AND account_id IS NOT NULL
            AND instrument_id IS NULL AND session_date IS NULL)
           OR (source = 'research' AND account_id IS NULL
               AND instrument_id IS NOT NULL AND session_date IS NOT NULL)),
    CHECK (source <> 'research' OR state <> 'planned')
);
INSERT INTO radar_candidates_v61 (id, event_key, setup_id, revision_id, fingerprint, scan_id,
                                  trigger, account_id, login, server, platform, source,
                                  instrument_id, session_date, symbol, requested_symbol,
                                  timeframe, bar_secs, bar_time, observed_ms, initial, after_gap,
                                  notify, evidence, playbook, state, state_ms, dismiss_reason,
                                  note, note_ms, last_reassessed_ms, still_matching,
                                  reassess_note, review_rev, evidence_removed_ms)
    SELECT id, event_key, setup_id, revision_id, fingerprint, scan_id, trigger, account_id,
           login, server, platform, 'broker', NULL, NULL, symbol, requested_symbol, timeframe,
           bar_secs, bar_time, observed_ms, initial, after_gap, notify, evidence, playbook,
           state, state_ms, dismiss_reason, note, note_ms, last_reassessed_ms, still_matching,
           reassess_note, review_rev, NULL
    FROM radar_candidates;

DROP TABLE radar_candidates;
DROP TABLE radar_scans;
ALTER TABLE radar_scans_v61 RENAME TO radar_scans;
ALTER TABLE radar_candidates_v61 RENAME TO radar_candidates;

CREATE INDEX radar_scans_setup ON radar_scans(setup_id, started_ms);
CREATE INDEX radar_candidates_setup ON radar_candidates(setup_id, observed_ms);
CREATE INDEX radar_candidates_symbol
    ON radar_candidates(revision_id, account_id, requested_symbol, bar_secs);
CREATE INDEX radar_candidates_instrument ON radar_candidates(revision_id, instrument_id, bar_secs);
CREATE INDEX radar_candidates_scan ON radar_candidates(scan_id);
-- The only change to a candidate's evidence is the research purge emptying
-- it to 'null'; every other guarded column stays as it was.
CREATE TRIGGER radar_candidates_evidence_immutable
BEFORE UPDATE OF event_key, setup_id, revision_id, fingerprint, scan_id, trigger, account_id,
                 login, server, platform, source, instrument_id, session_date, symbol,
                 requested_symbol, timeframe, bar_secs, bar_time, observed_ms, initial,
                 after_gap, notify, evidence, playbook
ON radar_candidates
WHEN NOT (OLD.source = 'research' AND OLD.evidence <> 'null' AND NEW.evidence = 'null'
          AND NEW.event_key IS OLD.event_key AND NEW.setup_id IS OLD.setup_id
          AND NEW.revision_id IS OLD.revision_id AND NEW.fingerprint IS OLD.fingerprint
          AND NEW.scan_id IS OLD.scan_id AND NEW.trigger IS OLD.trigger
          AND NEW.account_id IS OLD.account_id AND NEW.login IS OLD.login
          AND NEW.server IS OLD.server AND NEW.platform IS OLD.platform
          AND NEW.source IS OLD.source AND NEW.instrument_id IS OLD.instrument_id
          AND NEW.session_date IS OLD.session_date AND NEW.symbol IS OLD.symbol
          AND NEW.requested_symbol IS OLD.requested_symbol AND NEW.timeframe IS OLD.timeframe
          AND NEW.bar_secs IS OLD.bar_secs AND NEW.bar_time IS OLD.bar_time
          AND NEW.observed_ms IS OLD.observed_ms AND NEW.initial IS OLD.initial
          AND NEW.after_gap IS OLD.after_gap AND NEW.notify IS OLD.notify
          AND NEW.playbook IS OLD.playbook)
BEGIN
    SELECT RAISE(ABORT, 'radar candidate evidence is immutable');
END;

INSERT INTO sqlite_sequence (name, seq)
    SELECT saved.name, saved.seq FROM temp.radar_v61_seq saved
    WHERE NOT EXISTS (SELECT 1 FROM main.sqlite_sequence s WHERE s.name = saved.name);
UPDATE sqlite_sequence
    SET seq = MAX(seq, (SELECT saved.seq FROM temp.radar_v61_seq saved
                        WHERE saved.name = sqlite_sequence.name))
    WHERE name IN (SELECT name FROM temp.radar_v61_seq);
DROP TABLE temp.radar_v61_seq;

CREATE TABLE radar_research_state (
    setup_id INTEGER NOT NULL REFERENCES radar_setups(id),
    revision_id INTEGER NOT NULL REFERENCES radar_revisions(id),
    instrument_id INTEGER NOT NULL REFERENCES research_instruments(id),
    baseline_done INTEGER NOT NULL DEFAULT 0,
    armed INTEGER NOT NULL DEFAULT 0,
    last_session_key INTEGER,
    last_session_date TEXT,
    last_outcome TEXT NOT NULL DEFAULT 'unavailable'
        CHECK (last_outcome IN ('matched', 'not_matched', 'unavailable')),
    last_reason TEXT NOT NULL DEFAULT '',
    last_eval TEXT CHECK (last_eval IS NULL OR json_valid(last_eval)),
    series_rev INTEGER,
    retry_after_ms INTEGER,
    fail_count INTEGER NOT NULL DEFAULT 0,
    last_ok_ms INTEGER,
    last_attempt_ms INTEGER,
    scan_id INTEGER,
    updated_ms INTEGER NOT NULL,
    PRIMARY KEY (setup_id, revision_id, instrument_id)
) WITHOUT ROWID;
CREATE TABLE radar_thesis_links (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    candidate_id INTEGER NOT NULL REFERENCES radar_candidates(id),
    instrument_id INTEGER NOT NULL REFERENCES research_instruments(id),
    thesis_revision_id INTEGER NOT NULL REFERENCES research_thesis_revisions(id),
    linked_ms INTEGER NOT NULL,
    source TEXT NOT NULL CHECK (source IN ('desktop', 'phone')),
    unlinked_ms INTEGER,
    UNIQUE (candidate_id, thesis_revision_id)
);
CREATE INDEX radar_thesis_links_revision ON radar_thesis_links(thesis_revision_id);
)sql",

    // 62: earnings dates. Events keep their identity, revisions, marks and
    // snapshots are append-only, and a person's own entries are never deleted.
    R"sql(
CREATE TABLE earn_identity (
    instrument_id INTEGER PRIMARY KEY REFERENCES research_instruments(id),
    issuer_key TEXT NOT NULL,
    basis TEXT NOT NULL CHECK (basis IN ('cik', 'instrument')),
    status TEXT NOT NULL CHECK (status IN ('mapped', 'instrument_only', 'ambiguous',
                                           'unsupported')),
    provider_symbol TEXT,
    note TEXT,
    checked_ms INTEGER NOT NULL,
    CHECK ((basis = 'cik' AND issuer_key LIKE 'cik:%' AND status = 'mapped')
           OR (basis = 'instrument' AND issuer_key = 'inst:' || instrument_id
               AND status <> 'mapped'))
);
CREATE INDEX earn_identity_issuer ON earn_identity(issuer_key);
CREATE TABLE earn_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    issuer_key TEXT NOT NULL CHECK (issuer_key LIKE 'cik:%' OR issuer_key LIKE 'inst:%'),
    source TEXT NOT NULL CHECK (source IN ('finnhub', 'manual')),
    source_event_key TEXT NOT NULL,
    event_type TEXT NOT NULL CHECK (event_type IN ('earnings_release', 'earnings_call')),
    fiscal_year INTEGER,
    fiscal_quarter INTEGER CHECK (fiscal_quarter IS NULL OR fiscal_quarter BETWEEN 1 AND 4),
    fiscal_basis TEXT,
    weak_key INTEGER NOT NULL DEFAULT 0 CHECK (weak_key IN (0, 1)),
    first_observed_ms INTEGER NOT NULL,
    last_returned_ms INTEGER,
    not_returned_since_ms INTEGER,
    baseline_ms INTEGER,
    removed_ms INTEGER,
    CHECK (source_event_key LIKE source || ':%'),
    CHECK ((fiscal_year IS NULL) = (fiscal_quarter IS NULL)),
    CHECK (removed_ms IS NULL OR source = 'manual'),
    CHECK (not_returned_since_ms IS NULL OR source <> 'manual'),
    UNIQUE (source, source_event_key)
);
CREATE INDEX earn_events_issuer ON earn_events(issuer_key);
CREATE TRIGGER earn_events_identity_fixed
BEFORE UPDATE OF issuer_key, source, source_event_key, event_type, fiscal_year, fiscal_quarter,
                 fiscal_basis, weak_key, first_observed_ms
ON earn_events
WHEN NEW.issuer_key IS NOT OLD.issuer_key OR NEW.source IS NOT OLD.source
     OR NEW.source_event_key IS NOT OLD.source_event_key
     OR NEW.event_type IS NOT OLD.event_type OR NEW.fiscal_year IS NOT OLD.fiscal_year
     OR NEW.fiscal_quarter IS NOT OLD.fiscal_quarter
     OR NEW.fiscal_basis IS NOT OLD.fiscal_basis OR NEW.weak_key IS NOT OLD.weak_key
     OR NEW.first_observed_ms IS NOT OLD.first_observed_ms
BEGIN
    SELECT RAISE(ABORT, 'an earnings event''s identity is fixed when it is created');
END;
CREATE TRIGGER earn_events_removed_kept BEFORE UPDATE OF removed_ms ON earn_events
WHEN OLD.removed_ms IS NOT NULL AND NEW.removed_ms IS NOT OLD.removed_ms
BEGIN
    SELECT RAISE(ABORT, 'a removed earnings entry stays removed (its history is kept)');
END;
CREATE TRIGGER earn_events_manual_kept BEFORE DELETE ON earn_events
WHEN OLD.source = 'manual'
BEGIN
    SELECT RAISE(ABORT,
        'a person''s own earnings entries are never deleted (removing one sets removed_ms)');
END;
CREATE TABLE earn_event_instruments (
    event_id INTEGER NOT NULL REFERENCES earn_events(id),
    instrument_id INTEGER NOT NULL REFERENCES research_instruments(id),
    added_ms INTEGER NOT NULL,
    PRIMARY KEY (event_id, instrument_id)
) WITHOUT ROWID;
CREATE INDEX earn_event_instruments_instrument ON earn_event_instruments(instrument_id);
CREATE TABLE earn_event_revisions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    event_id INTEGER NOT NULL REFERENCES earn_events(id),
    rev INTEGER NOT NULL CHECK (rev >= 1),
    observed_ms INTEGER NOT NULL,
    fetched_ms INTEGER,
    published_ms INTEGER,
    scheduled_date TEXT NOT NULL
        CHECK (scheduled_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    source_tz TEXT,
    tz_assumed INTEGER NOT NULL DEFAULT 0 CHECK (tz_assumed IN (0, 1)),
    exact_utc_ms INTEGER,
    time_precision TEXT NOT NULL CHECK (time_precision IN ('exact', 'before_open', 'after_close',
                                                           'during_session', 'date_only',
                                                           'unknown')),
    certainty TEXT NOT NULL CHECK (certainty IN ('confirmed', 'estimated', 'user_confirmed',
                                                 'unverified')),
    provider_confirmation TEXT,
    status TEXT NOT NULL CHECK (status IN ('scheduled', 'cancelled')),
    actual_present INTEGER NOT NULL DEFAULT 0 CHECK (actual_present IN (0, 1)),
    source_url TEXT,
    source_note TEXT,
    author TEXT NOT NULL CHECK (author IN ('provider', 'user')),
    user_note TEXT,
    changes TEXT NOT NULL DEFAULT '[]' CHECK (json_valid(changes)),
    payload_removed_ms INTEGER,
    CHECK (exact_utc_ms IS NULL OR time_precision = 'exact'),
    CHECK (time_precision <> 'exact' OR exact_utc_ms IS NOT NULL
           OR payload_removed_ms IS NOT NULL),
    CHECK (status <> 'cancelled' OR author = 'user'),
    CHECK (certainty <> 'user_confirmed' OR author = 'user'),
    CHECK (payload_removed_ms IS NULL OR author = 'provider'),
    UNIQUE (event_id, rev)
);
CREATE INDEX earn_event_revisions_event ON earn_event_revisions(event_id, rev);
CREATE TRIGGER earn_event_revisions_append BEFORE INSERT ON earn_event_revisions
BEGIN
    SELECT CASE
        WHEN (SELECT source FROM earn_events WHERE id = NEW.event_id)
             IS NOT (CASE WHEN NEW.author = 'user' THEN 'manual' ELSE 'finnhub' END)
        THEN RAISE(ABORT, 'an earnings revision''s author must match its event''s source')
        WHEN NEW.rev IS NOT (SELECT COALESCE(MAX(rev), 0) + 1 FROM earn_event_revisions
                             WHERE event_id = NEW.event_id)
        THEN RAISE(ABORT, 'earnings revisions are numbered one after another per event')
        WHEN NEW.observed_ms < (SELECT MAX(observed_ms) FROM earn_event_revisions
                                WHERE event_id = NEW.event_id)
        THEN RAISE(ABORT, 'an earnings revision is never backdated')
        WHEN NEW.payload_removed_ms IS NOT NULL
        THEN RAISE(ABORT, 'a new earnings revision carries its data')
    END;
END;
-- The one update allowed is the purge of a provider revision's data.
CREATE TRIGGER earn_event_revisions_kept BEFORE UPDATE ON earn_event_revisions
WHEN NOT (OLD.author = 'provider' AND OLD.payload_removed_ms IS NULL
          AND NEW.payload_removed_ms IS NOT NULL
          AND NEW.id IS OLD.id AND NEW.event_id IS OLD.event_id AND NEW.rev IS OLD.rev
          AND NEW.observed_ms IS OLD.observed_ms AND NEW.scheduled_date IS OLD.scheduled_date
          AND NEW.tz_assumed IS OLD.tz_assumed AND NEW.time_precision IS OLD.time_precision
          AND NEW.certainty IS OLD.certainty AND NEW.status IS OLD.status
          AND NEW.actual_present IS OLD.actual_present AND NEW.author IS OLD.author
          AND NEW.user_note IS OLD.user_note
          AND (NEW.fetched_ms IS OLD.fetched_ms OR NEW.fetched_ms IS NULL)
          AND (NEW.published_ms IS OLD.published_ms OR NEW.published_ms IS NULL)
          AND (NEW.source_tz IS OLD.source_tz OR NEW.source_tz IS NULL)
          AND (NEW.exact_utc_ms IS OLD.exact_utc_ms OR NEW.exact_utc_ms IS NULL)
          AND (NEW.provider_confirmation IS OLD.provider_confirmation
               OR NEW.provider_confirmation IS NULL)
          AND (NEW.source_url IS OLD.source_url OR NEW.source_url IS NULL)
          AND (NEW.source_note IS OLD.source_note OR NEW.source_note IS NULL)
          AND (NEW.changes IS OLD.changes OR NEW.changes = '[]'))
BEGIN
    SELECT RAISE(ABORT, 'earnings revisions are append-only');
END;
CREATE TRIGGER earn_event_revisions_no_delete BEFORE DELETE ON earn_event_revisions
WHEN OLD.payload_removed_ms IS NULL
BEGIN
    SELECT RAISE(ABORT,
        'earnings revisions are append-only (only provider data marked removed is deleted)');
END;
CREATE TABLE earn_event_marks (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    event_id INTEGER NOT NULL REFERENCES earn_events(id),
    kind TEXT NOT NULL CHECK (kind IN ('no_longer_returned', 'returned_again')),
    at_ms INTEGER NOT NULL,
    window_from TEXT,
    window_to TEXT
);
CREATE INDEX earn_event_marks_event ON earn_event_marks(event_id, at_ms);
CREATE TRIGGER earn_event_marks_kept BEFORE UPDATE ON earn_event_marks
BEGIN
    SELECT RAISE(ABORT, 'earnings marks are append-only');
END;
CREATE TABLE earn_coverage (
    instrument_id INTEGER NOT NULL REFERENCES research_instruments(id),
    source TEXT NOT NULL CHECK (source IN ('finnhub', 'manual')),
    window_from TEXT,
    window_to TEXT,
    state TEXT NOT NULL CHECK (state IN ('current', 'partial', 'stale', 'unavailable',
                                         'unsupported', 'not_configured')),
    last_attempt_ms INTEGER NOT NULL,
    last_verified_ms INTEGER,
    detail TEXT NOT NULL DEFAULT '' CHECK (length(detail) <= 64),
    PRIMARY KEY (instrument_id, source)
) WITHOUT ROWID;
CREATE TABLE earn_source_choice (
    issuer_key TEXT NOT NULL,
    fiscal_key TEXT NOT NULL,
    followed_event_id INTEGER NOT NULL REFERENCES earn_events(id),
    chosen_ms INTEGER NOT NULL,
    PRIMARY KEY (issuer_key, fiscal_key)
) WITHOUT ROWID;
CREATE TABLE earn_snapshots (
    candidate_id INTEGER PRIMARY KEY REFERENCES radar_candidates(id),
    captured_ms INTEGER NOT NULL,
    horizon_sessions INTEGER NOT NULL CHECK (horizon_sessions BETWEEN 1 AND 20),
    policy_id TEXT NOT NULL,
    context TEXT NOT NULL CHECK (json_valid(context)),
    payload_removed_ms INTEGER
);
CREATE TRIGGER earn_snapshots_no_delete BEFORE DELETE ON earn_snapshots
BEGIN
    SELECT RAISE(ABORT, 'event snapshots are append-only');
END;
-- The one update allowed marks the purge of a snapshot's provider parts.
CREATE TRIGGER earn_snapshots_kept BEFORE UPDATE ON earn_snapshots
WHEN NOT (OLD.payload_removed_ms IS NULL AND NEW.payload_removed_ms IS NOT NULL
          AND NEW.candidate_id IS OLD.candidate_id AND NEW.captured_ms IS OLD.captured_ms
          AND NEW.horizon_sessions IS OLD.horizon_sessions
          AND NEW.policy_id IS OLD.policy_id)
BEGIN
    SELECT RAISE(ABORT, 'event snapshots are append-only');
END;
CREATE TABLE earn_subscriptions (
    instrument_id INTEGER PRIMARY KEY REFERENCES research_instruments(id),
    reminders INTEGER NOT NULL DEFAULT 0 CHECK (reminders IN (0, 1)),
    changes INTEGER NOT NULL DEFAULT 0 CHECK (changes IN (0, 1)),
    reminder_sessions INTEGER NOT NULL DEFAULT 1 CHECK (reminder_sessions BETWEEN 1 AND 20),
    updated_ms INTEGER NOT NULL
);
CREATE TABLE earn_notices (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    dedup_key TEXT NOT NULL UNIQUE,
    event_id INTEGER NOT NULL REFERENCES earn_events(id),
    revision_id INTEGER REFERENCES earn_event_revisions(id),
    kind TEXT NOT NULL CHECK (kind IN ('reminder', 'date_changed', 'timing_changed', 'confirmed',
                                       'cancelled', 'no_longer_returned')),
    destination TEXT NOT NULL CHECK (destination IN ('desktop', 'phone')),
    "window" TEXT,
    at_ms INTEGER NOT NULL,
    status TEXT NOT NULL CHECK (status IN ('sent', 'skipped')),
    reason TEXT
);
CREATE INDEX earn_notices_event ON earn_notices(event_id);
CREATE INDEX earn_notices_at ON earn_notices(at_ms);
)sql",

    // 63: guided practice
    R"sql(
CREATE TABLE prac_datasets (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    fingerprint TEXT NOT NULL UNIQUE,
    symbol TEXT NOT NULL,
    tf TEXT NOT NULL,
    digits INTEGER NOT NULL,
    source TEXT NOT NULL,
    provenance_note TEXT NOT NULL,
    first_t INTEGER NOT NULL,
    last_t INTEGER NOT NULL,
    bar_count INTEGER NOT NULL CHECK (bar_count BETWEEN 1 AND 1300),
    candles TEXT NOT NULL CHECK (json_valid(candles)),
    created_ms INTEGER NOT NULL
);
CREATE TRIGGER prac_datasets_kept BEFORE UPDATE ON prac_datasets
BEGIN
    SELECT RAISE(ABORT, 'a saved practice price copy never changes');
END;
CREATE TABLE prac_specs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_ms INTEGER NOT NULL,
    focus_kind TEXT NOT NULL CHECK (focus_kind IN ('playbook', 'lesson', 'objective')),
    focus_label TEXT NOT NULL CHECK (length(focus_label) BETWEEN 1 AND 200),
    playbook_version_id INTEGER REFERENCES playbook_versions(id),
    playbook_snapshot TEXT CHECK (playbook_snapshot IS NULL OR json_valid(playbook_snapshot)),
    selected_rule_ids TEXT NOT NULL DEFAULT '[]' CHECK (json_valid(selected_rule_ids)),
    lesson_day_id INTEGER,
    lesson_ms INTEGER,
    lesson_text TEXT CHECK (lesson_text IS NULL OR length(lesson_text) <= 500),
    lesson_account TEXT,
    objectives TEXT NOT NULL CHECK (json_valid(objectives)),
    scoring_version INTEGER NOT NULL,
    sim TEXT NOT NULL CHECK (json_valid(sim)),
    symbol TEXT NOT NULL,
    tf TEXT NOT NULL,
    dataset_id INTEGER REFERENCES prac_datasets(id),
    dataset_fingerprint TEXT NOT NULL,
    start_i INTEGER NOT NULL CHECK (start_i >= 1),
    exercise_bars INTEGER NOT NULL CHECK (exercise_bars BETWEEN 1 AND 1000),
    warmup_bars INTEGER NOT NULL CHECK (warmup_bars BETWEEN 1 AND 300),
    first_t INTEGER NOT NULL,
    start_t INTEGER NOT NULL,
    end_t INTEGER NOT NULL,
    selection TEXT NOT NULL CHECK (selection IN ('chosen', 'random')),
    seed TEXT,
    eligible_from_t INTEGER,
    eligible_to_t INTEGER,
    eligible_count INTEGER,
    overlap_count INTEGER NOT NULL DEFAULT 0,
    time_target_min INTEGER NOT NULL CHECK (time_target_min BETWEEN 5 AND 120),
    compat_key TEXT NOT NULL,
    CHECK (focus_kind <> 'playbook'
           OR (playbook_version_id IS NOT NULL AND playbook_snapshot IS NOT NULL)),
    CHECK (focus_kind <> 'lesson' OR (lesson_text IS NOT NULL AND lesson_ms IS NOT NULL)),
    CHECK (selection <> 'random' OR seed IS NOT NULL),
    CHECK (start_i = warmup_bars)
);
CREATE INDEX prac_specs_dataset ON prac_specs(dataset_id);
CREATE INDEX prac_specs_playbook_version ON prac_specs(playbook_version_id);
CREATE INDEX prac_specs_market ON prac_specs(symbol, tf);
-- A specification only ever loses its link to purged prices.
CREATE TRIGGER prac_specs_kept BEFORE UPDATE ON prac_specs
WHEN NOT (OLD.dataset_id IS NOT NULL AND NEW.dataset_id IS NULL
          AND NEW.id IS OLD.id AND NEW.created_ms IS OLD.created_ms
          AND NEW.focus_kind IS OLD.focus_kind AND NEW.focus_label IS OLD.focus_label
          AND NEW.playbook_version_id IS OLD.playbook_version_id
          AND NEW.playbook_snapshot IS OLD.playbook_snapshot
          AND NEW.selected_rule_ids IS OLD.selected_rule_ids
          AND NEW.lesson_day_id IS OLD.lesson_day_id AND NEW.lesson_ms IS OLD.lesson_ms
          AND NEW.lesson_text IS OLD.lesson_text AND NEW.lesson_account IS OLD.lesson_account
          AND NEW.objectives IS OLD.objectives AND NEW.scoring_version IS OLD.scoring_version
          AND NEW.sim IS OLD.sim AND NEW.symbol IS OLD.symbol AND NEW.tf IS OLD.tf
          AND NEW.dataset_fingerprint IS OLD.dataset_fingerprint
          AND NEW.start_i IS OLD.start_i AND NEW.exercise_bars IS OLD.exercise_bars
          AND NEW.warmup_bars IS OLD.warmup_bars AND NEW.first_t IS OLD.first_t
          AND NEW.start_t IS OLD.start_t AND NEW.end_t IS OLD.end_t
          AND NEW.selection IS OLD.selection AND NEW.seed IS OLD.seed
          AND NEW.eligible_from_t IS OLD.eligible_from_t
          AND NEW.eligible_to_t IS OLD.eligible_to_t
          AND NEW.eligible_count IS OLD.eligible_count
          AND NEW.overlap_count IS OLD.overlap_count
          AND NEW.time_target_min IS OLD.time_target_min
          AND NEW.compat_key IS OLD.compat_key)
BEGIN
    SELECT RAISE(ABORT, 'a practice session''s specification never changes');
END;
CREATE TRIGGER prac_datasets_in_use BEFORE DELETE ON prac_datasets
WHEN EXISTS (SELECT 1 FROM prac_specs WHERE dataset_id = OLD.id)
BEGIN
    SELECT RAISE(ABORT,
        'a saved practice price copy is deleted only when no practice session uses it');
END;
CREATE TABLE prac_attempts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    spec_id INTEGER NOT NULL REFERENCES prac_specs(id),
    repeat_of INTEGER REFERENCES prac_attempts(id),
    attempt_no INTEGER NOT NULL CHECK (attempt_no >= 1),
    status TEXT NOT NULL CHECK (status IN ('running', 'paused', 'interrupted', 'completed',
                                           'abandoned')),
    cursor_i INTEGER NOT NULL,
    highest_i INTEGER NOT NULL,
    revision INTEGER NOT NULL DEFAULT 0,
    active_ms INTEGER NOT NULL DEFAULT 0 CHECK (active_ms >= 0),
    last_tick_ms INTEGER,
    created_ms INTEGER NOT NULL,
    ended_ms INTEGER,
    prior_exposure TEXT CHECK (prior_exposure IS NULL OR json_valid(prior_exposure)),
    summary TEXT CHECK (summary IS NULL OR json_valid(summary)),
    CHECK (highest_i >= cursor_i),
    UNIQUE (spec_id, attempt_no)
);
CREATE INDEX prac_attempts_status ON prac_attempts(status);
CREATE TRIGGER prac_attempts_final BEFORE UPDATE ON prac_attempts
WHEN OLD.status IN ('completed', 'abandoned')
BEGIN
    SELECT RAISE(ABORT, 'a finished practice attempt never changes');
END;
CREATE TRIGGER prac_attempts_forward BEFORE UPDATE ON prac_attempts
WHEN NEW.id IS NOT OLD.id OR NEW.spec_id IS NOT OLD.spec_id
     OR NEW.repeat_of IS NOT OLD.repeat_of OR NEW.attempt_no IS NOT OLD.attempt_no
     OR NEW.created_ms IS NOT OLD.created_ms OR NEW.prior_exposure IS NOT OLD.prior_exposure
     OR NEW.cursor_i < OLD.cursor_i OR NEW.highest_i < OLD.highest_i
     OR NEW.revision < OLD.revision OR NEW.active_ms < OLD.active_ms
BEGIN
    SELECT RAISE(ABORT, 'a practice attempt only moves forward');
END;
CREATE TRIGGER prac_specs_removed AFTER DELETE ON prac_specs
BEGIN
    DELETE FROM prac_attempts WHERE spec_id = OLD.id;
END;
CREATE TABLE prac_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    attempt_id INTEGER NOT NULL REFERENCES prac_attempts(id),
    seq INTEGER NOT NULL CHECK (seq >= 1),
    op_id TEXT NOT NULL CHECK (length(op_id) BETWEEN 1 AND 64),
    kind TEXT NOT NULL CHECK (kind IN ('start', 'advance', 'pause', 'resume', 'interrupted',
                                       'enter', 'skip', 'close', 'blocked',
                                       'violation_continued', 'draft_abandoned', 'auto_exit',
                                       'complete', 'abandon', 'reflection')),
    cursor_i INTEGER NOT NULL,
    as_of_t INTEGER NOT NULL,
    bar_t INTEGER NOT NULL,
    revealed_fp TEXT NOT NULL,
    capture_ms INTEGER NOT NULL,
    payload TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(payload)),
    UNIQUE (attempt_id, seq),
    UNIQUE (attempt_id, op_id)
);
CREATE TRIGGER prac_events_append BEFORE INSERT ON prac_events
BEGIN
    SELECT CASE
        WHEN NOT EXISTS (SELECT 1 FROM prac_attempts WHERE id = NEW.attempt_id)
        THEN RAISE(ABORT, 'a practice event belongs to an attempt')
        WHEN NEW.seq IS NOT (SELECT COALESCE(MAX(seq), 0) + 1 FROM prac_events
                             WHERE attempt_id = NEW.attempt_id)
        THEN RAISE(ABORT, 'practice events are numbered one after another per attempt')
        WHEN NEW.kind IS NOT 'reflection'
             AND (SELECT status FROM prac_attempts WHERE id = NEW.attempt_id)
                 IN ('completed', 'abandoned')
        THEN RAISE(ABORT, 'a finished practice attempt only takes reflections')
    END;
END;
CREATE TRIGGER prac_events_kept BEFORE UPDATE ON prac_events
BEGIN
    SELECT RAISE(ABORT, 'practice events are append-only');
END;
CREATE TRIGGER prac_events_no_delete BEFORE DELETE ON prac_events
WHEN EXISTS (SELECT 1 FROM prac_attempts WHERE id = OLD.attempt_id)
BEGIN
    SELECT RAISE(ABORT, 'practice events are deleted only with their attempt');
END;
CREATE TABLE prac_drafts (
    attempt_id INTEGER PRIMARY KEY REFERENCES prac_attempts(id),
    cursor_i INTEGER NOT NULL,
    payload TEXT NOT NULL CHECK (json_valid(payload) AND length(payload) <= 20000),
    updated_ms INTEGER NOT NULL
);
CREATE TRIGGER prac_attempts_removed AFTER DELETE ON prac_attempts
BEGIN
    DELETE FROM prac_events WHERE attempt_id = OLD.id;
    DELETE FROM prac_drafts WHERE attempt_id = OLD.id;
END;
)sql",

    // 64: broker identity of closed trades; the step's review code files the
    // suspicious ones as identity conflicts
    R"sql(
ALTER TABLE closed_trades ADD COLUMN pos_state TEXT CHECK (pos_state IN ('open', 'closed'));
ALTER TABLE closed_trades ADD COLUMN identity_src TEXT
    CHECK (identity_src IN ('hist2', 'import', 'legacy_sync', 'repair'));
UPDATE closed_trades
    SET identity_src = CASE WHEN source = 'import' THEN 'import' ELSE 'legacy_sync' END
    WHERE ext_kind IN ('mt4_ticket', 'mt5_close');
CREATE TABLE trade_identity_conflicts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('mt5_partial_dup', 'mt5_final_missing', 'key_mismatch',
                                       'import_deal_on_conflict')),
    trade_ids TEXT NOT NULL CHECK (json_valid(trade_ids)),
    evidence TEXT NOT NULL CHECK (json_valid(evidence)),
    preview TEXT NOT NULL CHECK (json_valid(preview)),
    status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'resolved', 'dismissed')),
    created_ms INTEGER NOT NULL,
    resolved_ms INTEGER,
    resolution TEXT CHECK (resolution IS NULL OR json_valid(resolution)),
    UNIQUE (account_id, kind, trade_ids)
);
CREATE INDEX idx_trade_identity_conflicts_open ON trade_identity_conflicts(status, account_id);
)sql",

    // 65: strategy references, plans, order intents and position entries
    R"sql(
CREATE TABLE strat_refs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    kind TEXT NOT NULL CHECK (kind IN ('rule', 'playbook', 'plan', 'system')),
    source_id TEXT NOT NULL CHECK (length(source_id) BETWEEN 1 AND 100),
    version_id TEXT NOT NULL CHECK (length(version_id) BETWEEN 1 AND 100),
    version_label TEXT NOT NULL,
    name_at_ref TEXT NOT NULL,
    snapshot TEXT NOT NULL CHECK (json_valid(snapshot)),
    snapshot_hash TEXT NOT NULL CHECK (length(snapshot_hash) = 64),
    behaviour_fp TEXT,
    runtime_note TEXT,
    created_ms INTEGER NOT NULL,
    UNIQUE (kind, source_id, version_id, snapshot_hash)
);
CREATE TRIGGER strat_refs_kept BEFORE UPDATE ON strat_refs
BEGIN
    SELECT RAISE(ABORT, 'a strategy reference never changes');
END;
CREATE TRIGGER strat_refs_no_delete BEFORE DELETE ON strat_refs
BEGIN
    SELECT RAISE(ABORT, 'a strategy reference is never deleted');
END;
CREATE TABLE strat_plans (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    origin TEXT NOT NULL CHECK (origin IN ('manual', 'ai')),
    proposal_id INTEGER,
    model TEXT,
    prompt_version TEXT,
    symbol TEXT NOT NULL CHECK (length(symbol) BETWEEN 1 AND 40),
    side TEXT NOT NULL CHECK (side IN ('BUY', 'SELL')),
    rationale TEXT NOT NULL CHECK (length(rationale) <= 4000),
    invalidation TEXT NOT NULL DEFAULT '' CHECK (length(invalidation) <= 1000),
    params TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(params)),
    created_ms INTEGER NOT NULL,
    prev_id INTEGER REFERENCES strat_plans(id),
    CHECK (origin = 'manual' OR proposal_id IS NOT NULL)
);
CREATE INDEX strat_plans_proposal ON strat_plans(proposal_id);
CREATE TRIGGER strat_plans_kept BEFORE UPDATE ON strat_plans
BEGIN
    SELECT RAISE(ABORT, 'a trade plan never changes; an edit is a new plan');
END;
CREATE TRIGGER strat_plans_no_delete BEFORE DELETE ON strat_plans
BEGIN
    SELECT RAISE(ABORT, 'a trade plan is never deleted');
END;
CREATE TABLE strat_intents (
    id TEXT PRIMARY KEY CHECK (length(id) = 36),
    created_ms INTEGER NOT NULL,
    account_id INTEGER,
    channel TEXT NOT NULL CHECK (channel IN ('manual', 'rule', 'ai', 'system')),
    proposal_id INTEGER,
    command_id TEXT,
    symbol TEXT NOT NULL CHECK (length(symbol) BETWEEN 1 AND 40),
    side TEXT NOT NULL CHECK (side IN ('BUY', 'SELL')),
    requested TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(requested)),
    ref_id INTEGER REFERENCES strat_refs(id),
    plan_id INTEGER REFERENCES strat_plans(id),
    none_planned INTEGER NOT NULL DEFAULT 0 CHECK (none_planned IN (0, 1)),
    state TEXT NOT NULL CHECK (state IN ('prepared', 'submitted', 'filled', 'refused', 'unknown',
                                         'abandoned')),
    ticket INTEGER,
    state_ms INTEGER NOT NULL,
    detail TEXT NOT NULL DEFAULT '',
    CHECK (none_planned = 0 OR (ref_id IS NULL AND plan_id IS NULL))
);
CREATE UNIQUE INDEX strat_intents_command ON strat_intents(command_id)
    WHERE command_id IS NOT NULL;
CREATE INDEX strat_intents_state ON strat_intents(state);
CREATE INDEX strat_intents_proposal ON strat_intents(proposal_id);
CREATE TRIGGER strat_intents_frozen BEFORE UPDATE ON strat_intents
WHEN NEW.id IS NOT OLD.id OR NEW.created_ms IS NOT OLD.created_ms
     OR NEW.account_id IS NOT OLD.account_id OR NEW.channel IS NOT OLD.channel
     OR NEW.proposal_id IS NOT OLD.proposal_id OR NEW.symbol IS NOT OLD.symbol
     OR NEW.side IS NOT OLD.side OR NEW.requested IS NOT OLD.requested
     OR NEW.ref_id IS NOT OLD.ref_id OR NEW.plan_id IS NOT OLD.plan_id
     OR NEW.none_planned IS NOT OLD.none_planned
     OR (OLD.command_id IS NOT NULL AND NEW.command_id IS NOT OLD.command_id)
     OR (OLD.ticket IS NOT NULL AND NEW.ticket IS NOT OLD.ticket)
BEGIN
    SELECT RAISE(ABORT, 'an entry intent keeps what it was for; only its outcome changes');
END;
CREATE TRIGGER strat_intents_states BEFORE UPDATE OF state ON strat_intents
WHEN NEW.state IS NOT OLD.state
     AND NOT ((OLD.state = 'prepared'
               AND NEW.state IN ('submitted', 'filled', 'refused', 'unknown'))
              OR (OLD.state = 'submitted' AND NEW.state IN ('filled', 'refused', 'unknown'))
              OR (OLD.state = 'unknown' AND NEW.state IN ('filled', 'abandoned')))
BEGIN
    SELECT RAISE(ABORT, 'an entry intent moves forward only');
END;
CREATE TRIGGER strat_intents_kept BEFORE DELETE ON strat_intents
BEGIN
    SELECT RAISE(ABORT, 'an entry intent is never deleted');
END;
CREATE TABLE strat_entries (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER NOT NULL,
    ns TEXT NOT NULL CHECK (ns IN ('mt4_ticket', 'mt5_position')),
    open_ticket INTEGER NOT NULL CHECK (open_ticket > 0),
    opened_ms INTEGER NOT NULL,
    intent_id TEXT REFERENCES strat_intents(id),
    proposal_id INTEGER,
    channel TEXT NOT NULL CHECK (channel IN ('manual', 'rule', 'ai', 'system', 'external')),
    captured_ref_id INTEGER REFERENCES strat_refs(id),
    captured_plan_id INTEGER REFERENCES strat_plans(id),
    captured_state TEXT NOT NULL CHECK (captured_state IN ('captured', 'recovered',
                                                           'not_recorded', 'none_planned')),
    evidence TEXT CHECK (evidence IS NULL OR json_valid(evidence)),
    mgmt_snapshot TEXT CHECK (mgmt_snapshot IS NULL OR json_valid(mgmt_snapshot)),
    created_ms INTEGER NOT NULL,
    UNIQUE (account_id, ns, open_ticket)
);
CREATE UNIQUE INDEX strat_entries_intent ON strat_entries(intent_id) WHERE intent_id IS NOT NULL;
-- A bare placeholder ('not_recorded', nothing captured) may be filled in
-- once; the management snapshot may be set once; nothing else changes.
CREATE TRIGGER strat_entries_kept BEFORE UPDATE ON strat_entries
WHEN NEW.id IS NOT OLD.id OR NEW.account_id IS NOT OLD.account_id OR NEW.ns IS NOT OLD.ns
     OR NEW.open_ticket IS NOT OLD.open_ticket OR NEW.opened_ms IS NOT OLD.opened_ms
     OR NEW.created_ms IS NOT OLD.created_ms
     OR (OLD.mgmt_snapshot IS NOT NULL AND NEW.mgmt_snapshot IS NOT OLD.mgmt_snapshot)
     OR (NOT (OLD.captured_state = 'not_recorded' AND OLD.intent_id IS NULL
              AND OLD.captured_ref_id IS NULL AND OLD.captured_plan_id IS NULL
              AND OLD.evidence IS NULL)
         AND (NEW.intent_id IS NOT OLD.intent_id OR NEW.proposal_id IS NOT OLD.proposal_id
              OR NEW.channel IS NOT OLD.channel
              OR NEW.captured_ref_id IS NOT OLD.captured_ref_id
              OR NEW.captured_plan_id IS NOT OLD.captured_plan_id
              OR NEW.captured_state IS NOT OLD.captured_state
              OR NEW.evidence IS NOT OLD.evidence))
BEGIN
    SELECT RAISE(ABORT, 'what was captured at entry never changes');
END;
CREATE TRIGGER strat_entries_no_delete BEFORE DELETE ON strat_entries
BEGIN
    SELECT RAISE(ABORT, 'an entry record is never deleted');
END;
CREATE TABLE strat_assertions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    target TEXT NOT NULL CHECK (target IN ('entry', 'trade')),
    target_id INTEGER NOT NULL,
    state TEXT NOT NULL CHECK (state IN ('selected_after_entry', 'assigned_after_close',
                                         'none_planned', 'mixed', 'not_recorded', 'cleared')),
    ref_id INTEGER REFERENCES strat_refs(id),
    plan_id INTEGER REFERENCES strat_plans(id),
    "by" TEXT NOT NULL CHECK ("by" IN ('user', 'phone', 'backfill', 'import')),
    at_ms INTEGER NOT NULL,
    reason TEXT CHECK (reason IS NULL OR length(reason) <= 1000),
    supersedes INTEGER REFERENCES strat_assertions(id),
    op_id TEXT UNIQUE CHECK (op_id IS NULL OR length(op_id) BETWEEN 1 AND 64),
    CHECK ((state IN ('selected_after_entry', 'assigned_after_close')
            AND (ref_id IS NOT NULL OR plan_id IS NOT NULL))
           OR (state IN ('none_planned', 'not_recorded', 'cleared')
               AND ref_id IS NULL AND plan_id IS NULL)
           OR state = 'mixed')
);
CREATE INDEX strat_assertions_target ON strat_assertions(target, target_id);
CREATE TRIGGER strat_assertions_kept BEFORE UPDATE ON strat_assertions
BEGIN
    SELECT RAISE(ABORT, 'strategy assertions are append-only');
END;
CREATE TRIGGER strat_assertions_no_delete BEFORE DELETE ON strat_assertions
BEGIN
    SELECT RAISE(ABORT, 'strategy assertions are append-only');
END;
-- strat_refs.id (no constraint: saving or closing a proposal never depends on strategy storage)
ALTER TABLE proposals ADD COLUMN strat_ref_id INTEGER;
CREATE TRIGGER proposals_strat_ref_once BEFORE UPDATE OF strat_ref_id ON proposals
WHEN OLD.strat_ref_id IS NOT NULL AND NEW.strat_ref_id IS NOT OLD.strat_ref_id
BEGIN
    SELECT RAISE(ABORT, 'a proposal''s strategy reference is set once');
END;
)sql",

    // 66: closing pieces; the step's recovery code records entries for the
    // ideas executed before entries existed and links every entry's pieces
    R"sql(
CREATE TABLE strat_pieces (
    trade_id INTEGER PRIMARY KEY,
    entry_id INTEGER NOT NULL REFERENCES strat_entries(id),
    link TEXT NOT NULL CHECK (link IN ('own_ticket', 'position_id', 'mt4_chain')),
    linked_ms INTEGER NOT NULL
);
CREATE INDEX strat_pieces_entry ON strat_pieces(entry_id);
CREATE TRIGGER strat_pieces_kept BEFORE UPDATE ON strat_pieces
BEGIN
    SELECT RAISE(ABORT, 'a closing piece keeps the entry it was linked to');
END;
CREATE INDEX IF NOT EXISTS idx_closed_trades_position ON closed_trades(account_id, position_id)
    WHERE position_id IS NOT NULL;
)sql",

    // 67: saved strategies
    R"sql(
CREATE TABLE strat_saved (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ref_id INTEGER UNIQUE,
    plan_id INTEGER UNIQUE,
    label TEXT NOT NULL CHECK (length(trim(label)) BETWEEN 1 AND 120),
    note TEXT NOT NULL DEFAULT '' CHECK (length(note) <= 2000),
    source TEXT NOT NULL CHECK (source IN ('trade', 'rule', 'playbook', 'plan', 'system')),
    from_trade_id INTEGER,
    from_entry_id INTEGER,
    instead_of_ref_id INTEGER,
    saved_ms INTEGER NOT NULL,
    archived_ms INTEGER,
    CHECK ((ref_id IS NULL) <> (plan_id IS NULL))
);
CREATE TRIGGER strat_saved_fixed
BEFORE UPDATE OF id, ref_id, plan_id, source, from_trade_id, from_entry_id, instead_of_ref_id,
                 saved_ms
ON strat_saved
BEGIN
    SELECT RAISE(ABORT, 'a saved strategy keeps what it points at');
END;
CREATE TRIGGER strat_saved_kept BEFORE DELETE ON strat_saved
BEGIN
    SELECT RAISE(ABORT, 'a saved strategy is archived, never deleted');
END;
ALTER TABLE backtests ADD COLUMN strat_ref_id INTEGER;
)sql",

    // 68
    R"sql(
CREATE TABLE prac_spec_context (
    spec_id INTEGER PRIMARY KEY REFERENCES prac_specs(id),
    ref_id INTEGER,
    plan_id INTEGER,
    CHECK ((ref_id IS NULL) <> (plan_id IS NULL))
);
CREATE TRIGGER prac_spec_context_kept BEFORE UPDATE ON prac_spec_context
BEGIN
    SELECT RAISE(ABORT, 'a practice session''s strategy context never changes');
END;
CREATE TRIGGER prac_spec_context_removed AFTER DELETE ON prac_specs
BEGIN
    DELETE FROM prac_spec_context WHERE spec_id = OLD.id;
END;
)sql",

    // 69
    R"sql(
CREATE TABLE phone_trade_receipts (
    pairing TEXT NOT NULL,
    req_id TEXT NOT NULL,
    kind TEXT NOT NULL,
    payload_hash TEXT NOT NULL,
    account TEXT,
    status TEXT NOT NULL
        CHECK (status IN ('received', 'dispatched', 'done', 'failed', 'unknown')),
    ok INTEGER NOT NULL DEFAULT 0,
    message TEXT NOT NULL DEFAULT '',
    boot TEXT NOT NULL,
    created_ms INTEGER NOT NULL,
    updated_ms INTEGER NOT NULL,
    PRIMARY KEY (pairing, req_id)
) WITHOUT ROWID;
CREATE INDEX phone_trade_receipts_created ON phone_trade_receipts(created_ms);
)sql",

    // 70: experiment packages
    R"sql(
CREATE TABLE experiment_packages (
    kind TEXT NOT NULL,
    owner_id INTEGER NOT NULL,
    format INTEGER NOT NULL,
    sim_version INTEGER NOT NULL,
    data_hash TEXT NOT NULL,
    bar_count INTEGER NOT NULL DEFAULT 0,
    bytes INTEGER NOT NULL DEFAULT 0,
    payload BLOB,
    state TEXT NOT NULL CHECK (state IN ('stored', 'skipped', 'deleted')),
    reason TEXT NOT NULL DEFAULT '',
    created_ms INTEGER NOT NULL,
    deleted_ms INTEGER,
    CHECK ((state = 'stored') = (payload IS NOT NULL)),
    PRIMARY KEY (kind, owner_id)
);
CREATE TRIGGER experiment_packages_run_deleted AFTER DELETE ON backtests
BEGIN
    DELETE FROM experiment_packages WHERE kind = 'backtest' AND owner_id = OLD.id;
END;
)sql",

    // 71: walk-forwards and their sealed holdouts
    R"sql(
CREATE TABLE walk_forwards (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_ms INTEGER NOT NULL,
    name TEXT NOT NULL,
    symbol TEXT NOT NULL,
    tf TEXT NOT NULL,
    spec TEXT NOT NULL CHECK (json_valid(spec)),
    result TEXT NOT NULL CHECK (json_valid(result)),
    holdout TEXT CHECK (holdout IS NULL OR json_valid(holdout)),
    holdout_from_t INTEGER,
    holdout_to_t INTEGER,
    sim_version INTEGER NOT NULL,
    data_hash TEXT NOT NULL
);
CREATE TRIGGER walk_forwards_kept BEFORE UPDATE ON walk_forwards
BEGIN
    SELECT RAISE(ABORT, 'a walk-forward never changes');
END;
CREATE TRIGGER experiment_packages_wf_deleted AFTER DELETE ON walk_forwards
BEGIN
    DELETE FROM experiment_packages WHERE kind = 'walk_forward' AND owner_id = OLD.id;
END;
CREATE TABLE holdout_views (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    wf_id INTEGER NOT NULL,
    symbol TEXT NOT NULL,
    tf TEXT NOT NULL,
    from_t INTEGER NOT NULL,
    to_t INTEGER NOT NULL,
    viewed_ms INTEGER NOT NULL
);
CREATE INDEX holdout_views_market ON holdout_views(symbol, tf);
CREATE INDEX holdout_views_wf ON holdout_views(wf_id);
CREATE TRIGGER holdout_views_no_update BEFORE UPDATE ON holdout_views
BEGIN
    SELECT RAISE(ABORT, 'the holdout record is append-only');
END;
CREATE TRIGGER holdout_views_no_delete BEFORE DELETE ON holdout_views
BEGIN
    SELECT RAISE(ABORT, 'the holdout record is append-only');
END;
)sql",

    // 72: portfolio runs
    R"sql(
CREATE TABLE portfolio_runs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_ms INTEGER NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('backtest', 'walk_forward')),
    name TEXT NOT NULL,
    symbols TEXT NOT NULL,
    tf TEXT NOT NULL,
    spec TEXT NOT NULL CHECK (json_valid(spec)),
    result TEXT NOT NULL CHECK (json_valid(result)),
    sim_version INTEGER NOT NULL,
    data_hash TEXT NOT NULL
);
CREATE TRIGGER portfolio_runs_kept BEFORE UPDATE ON portfolio_runs
BEGIN
    SELECT RAISE(ABORT, 'a portfolio run never changes');
END;
CREATE TRIGGER experiment_packages_portfolio_deleted AFTER DELETE ON portfolio_runs
BEGIN
    DELETE FROM experiment_packages WHERE kind LIKE 'portfolio:%' AND owner_id = OLD.id;
END;
)sql",

    // 73
    R"sql(
ALTER TABLE proposals ADD COLUMN plan_lots REAL;
)sql",

    // 74: shadow runs
    R"sql(
CREATE TABLE shadow_runs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    kind TEXT NOT NULL CHECK (kind IN ('rule_version', 'portfolio')),
    name TEXT NOT NULL,
    rule_id INTEGER,
    version_id INTEGER,
    config TEXT NOT NULL CHECK (json_valid(config)),
    config_hash TEXT NOT NULL,
    symbols TEXT NOT NULL CHECK (json_valid(symbols)),
    tf TEXT NOT NULL,
    start_time INTEGER NOT NULL,
    start_note TEXT NOT NULL DEFAULT '',
    expect TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(expect)),
    created_ms INTEGER NOT NULL,
    app_version TEXT NOT NULL DEFAULT '',
    sim_version INTEGER NOT NULL,
    stopped_ms INTEGER
);
CREATE INDEX shadow_runs_version ON shadow_runs(version_id) WHERE version_id IS NOT NULL;
CREATE TRIGGER shadow_runs_defined
BEFORE UPDATE OF kind, name, rule_id, version_id, config, config_hash, symbols, tf, start_time,
                 start_note, expect, created_ms, app_version, sim_version
ON shadow_runs
BEGIN
    SELECT RAISE(ABORT, 'a shadow run keeps what it was started with');
END;
CREATE TABLE shadow_lanes (
    run_id INTEGER NOT NULL,
    symbol TEXT NOT NULL,
    state TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(state)),
    last_bar INTEGER,
    last_step_ms INTEGER,
    PRIMARY KEY (run_id, symbol)
);
CREATE TABLE shadow_trades (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    run_id INTEGER NOT NULL,
    symbol TEXT NOT NULL,
    side TEXT NOT NULL,
    entry_time INTEGER NOT NULL,
    exit_time INTEGER NOT NULL,
    entry REAL NOT NULL,
    exit REAL NOT NULL,
    stop REAL NOT NULL,
    target REAL NOT NULL,
    r REAL NOT NULL,
    pnl_pct REAL NOT NULL,
    bars INTEGER NOT NULL,
    reason TEXT NOT NULL,
    mfe_r REAL NOT NULL,
    mae_r REAL NOT NULL,
    caught_up INTEGER NOT NULL DEFAULT 0,
    recorded_ms INTEGER NOT NULL,
    UNIQUE (run_id, symbol, entry_time)
);
CREATE TRIGGER shadow_trades_kept BEFORE UPDATE ON shadow_trades
BEGIN
    SELECT RAISE(ABORT, 'a shadow trade is recorded once');
END;
CREATE TABLE shadow_points (
    run_id INTEGER NOT NULL,
    time INTEGER NOT NULL,
    equity REAL NOT NULL,
    caught_up INTEGER NOT NULL DEFAULT 0,
    recorded_ms INTEGER NOT NULL,
    PRIMARY KEY (run_id, time)
);
CREATE TRIGGER shadow_points_kept BEFORE UPDATE ON shadow_points
BEGIN
    SELECT RAISE(ABORT, 'a shadow point is recorded once');
END;
CREATE TABLE shadow_gaps (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    run_id INTEGER NOT NULL,
    symbol TEXT NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('missing', 'caught_up')),
    from_time INTEGER NOT NULL,
    to_time INTEGER NOT NULL,
    bars INTEGER NOT NULL,
    recorded_ms INTEGER NOT NULL,
    UNIQUE (run_id, symbol, kind, from_time)
);
CREATE TRIGGER shadow_runs_deleted AFTER DELETE ON shadow_runs
BEGIN
    DELETE FROM shadow_lanes WHERE run_id = OLD.id;
    DELETE FROM shadow_trades WHERE run_id = OLD.id;
    DELETE FROM shadow_points WHERE run_id = OLD.id;
    DELETE FROM shadow_gaps WHERE run_id = OLD.id;
END;
)sql",

    // 75: deployment lifecycle and its promotion criteria
    R"sql(
CREATE TABLE strategy_criteria (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key TEXT NOT NULL,
    criteria TEXT NOT NULL CHECK (json_valid(criteria)),
    holdout TEXT NOT NULL CHECK (json_valid(holdout)),
    created_ms INTEGER NOT NULL
);
CREATE INDEX strategy_criteria_key ON strategy_criteria(key, id);
CREATE TRIGGER strategy_criteria_no_update BEFORE UPDATE ON strategy_criteria
BEGIN
    SELECT RAISE(ABORT, 'criteria are frozen: set new ones instead');
END;
CREATE TRIGGER strategy_criteria_no_delete BEFORE DELETE ON strategy_criteria
BEGIN
    SELECT RAISE(ABORT, 'criteria are kept');
END;
CREATE TABLE strategy_lifecycle (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key TEXT NOT NULL,
    name TEXT NOT NULL,
    state TEXT NOT NULL CHECK (state IN ('draft', 'tested', 'shadow', 'limited_live', 'live',
                                         'suspended', 'retired')),
    prev_state TEXT,
    by_who TEXT NOT NULL CHECK (by_who IN ('user', 'auto')),
    reason TEXT NOT NULL DEFAULT '',
    cap TEXT CHECK (cap IS NULL OR json_valid(cap)),
    criteria_id INTEGER,
    evidence TEXT NOT NULL DEFAULT '{}' CHECK (json_valid(evidence)),
    at_ms INTEGER NOT NULL,
    seen_ms INTEGER,
    CHECK (by_who = 'user' OR state = 'suspended')
);
CREATE INDEX strategy_lifecycle_key ON strategy_lifecycle(key, id);
CREATE TRIGGER strategy_lifecycle_kept
BEFORE UPDATE OF key, name, state, prev_state, by_who, reason, cap, criteria_id, evidence, at_ms
ON strategy_lifecycle
BEGIN
    SELECT RAISE(ABORT, 'a lifecycle change is recorded once');
END;
CREATE TRIGGER strategy_lifecycle_no_delete BEFORE DELETE ON strategy_lifecycle
BEGIN
    SELECT RAISE(ABORT, 'the lifecycle record is kept');
END;
ALTER TABLE proposals ADD COLUMN lifecycle_key TEXT;
)sql",

    // 76: portfolio walk-forward holdouts
    R"sql(
ALTER TABLE holdout_views ADD COLUMN kind TEXT NOT NULL DEFAULT 'walk_forward'
    CHECK (kind IN ('walk_forward', 'portfolio'));
CREATE INDEX holdout_views_kind ON holdout_views(kind, wf_id);
ALTER TABLE portfolio_runs ADD COLUMN holdout TEXT CHECK (holdout IS NULL OR json_valid(holdout));
ALTER TABLE portfolio_runs ADD COLUMN holdout_from_t INTEGER;
ALTER TABLE portfolio_runs ADD COLUMN holdout_to_t INTEGER;
)sql",

    // 77: the price ingest log and the checks of stored packages against it
    R"sql(
CREATE TABLE bar_ingest_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    at_ms INTEGER NOT NULL,
    symbol TEXT NOT NULL,
    tf TEXT NOT NULL,
    source TEXT NOT NULL DEFAULT '',
    received INTEGER NOT NULL DEFAULT 0,
    duplicates INTEGER NOT NULL DEFAULT 0,
    out_of_order INTEGER NOT NULL DEFAULT 0,
    impossible INTEGER NOT NULL DEFAULT 0,
    revised INTEGER NOT NULL DEFAULT 0,
    deleted INTEGER NOT NULL DEFAULT 0,
    from_t INTEGER,
    to_t INTEGER
);
CREATE INDEX bar_ingest_log_series ON bar_ingest_log(symbol, tf, id);
CREATE TABLE package_data_checks (
    kind TEXT NOT NULL,
    owner_id INTEGER NOT NULL,
    checked_ms INTEGER NOT NULL,
    log_id INTEGER NOT NULL,
    state TEXT NOT NULL CHECK (state IN ('same', 'changed', 'unreadable')),
    changed INTEGER NOT NULL DEFAULT 0,
    missing INTEGER NOT NULL DEFAULT 0,
    added INTEGER NOT NULL DEFAULT 0,
    from_t INTEGER,
    to_t INTEGER,
    series TEXT NOT NULL DEFAULT '',
    hash_now TEXT NOT NULL DEFAULT '',
    detail TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (kind, owner_id)
);
CREATE TRIGGER package_data_checks_gone AFTER DELETE ON experiment_packages
BEGIN
    DELETE FROM package_data_checks WHERE kind = OLD.kind AND owner_id = OLD.owner_id;
END;
CREATE TRIGGER package_data_checks_unstored AFTER UPDATE OF state ON experiment_packages
WHEN NEW.state <> 'stored'
BEGIN
    DELETE FROM package_data_checks WHERE kind = NEW.kind AND owner_id = NEW.owner_id;
END;
)sql",

    // 78
    R"sql(
ALTER TABLE proposals ADD COLUMN repeat_of INTEGER;
ALTER TABLE proposals ADD COLUMN repeat_note TEXT;
ALTER TABLE proposals ADD COLUMN regime TEXT;
ALTER TABLE proposals ADD COLUMN no_room TEXT;
CREATE INDEX idx_proposals_idea ON proposals (symbol, side, created_at);
CREATE TABLE desk_scan_skips (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    at_ms INTEGER NOT NULL,
    mode TEXT NOT NULL,  -- a skipped scan: 'watch' (ask on change) or 'interval'
    summary TEXT NOT NULL DEFAULT ''
);
CREATE INDEX desk_scan_skips_at ON desk_scan_skips(at_ms);
)sql",

    // 79: auto mode versions
    R"sql(
CREATE TABLE desk_auto_versions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key TEXT NOT NULL UNIQUE,
    version INTEGER NOT NULL UNIQUE,
    config TEXT NOT NULL CHECK (json_valid(config)),
    created_ms INTEGER NOT NULL,
    last_seen_ms INTEGER NOT NULL
);
CREATE TRIGGER desk_auto_versions_kept
BEFORE UPDATE OF key, version, config, created_ms ON desk_auto_versions
BEGIN
    SELECT RAISE(ABORT, 'an auto mode version is recorded once');
END;
CREATE TRIGGER desk_auto_versions_no_delete BEFORE DELETE ON desk_auto_versions
BEGIN
    SELECT RAISE(ABORT, 'auto mode versions are kept');
END;
ALTER TABLE proposals ADD COLUMN desk_auto_version INTEGER;
CREATE INDEX proposals_desk_auto_version ON proposals (desk_auto_version);
)sql",

    // 80
    R"sql(
CREATE TABLE exit_requests (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account_id INTEGER,
    ticket INTEGER NOT NULL,
    symbol TEXT NOT NULL,
    side TEXT NOT NULL CHECK (side IN ('BUY', 'SELL')),
    kind TEXT NOT NULL CHECK (kind IN ('partial', 'close')),
    lots REAL NOT NULL,
    requested REAL NOT NULL,
    point REAL,
    quote_ms INTEGER NOT NULL,
    sent_ms INTEGER NOT NULL,
    source TEXT NOT NULL
);
CREATE INDEX exit_requests_ticket ON exit_requests(ticket);
)sql",

    // 81: per-market costs of shadow runs, guarded like the rest of the run
    R"sql(
ALTER TABLE shadow_runs ADD COLUMN market_costs TEXT
    CHECK (market_costs IS NULL OR json_valid(market_costs));
DROP TRIGGER shadow_runs_defined;
CREATE TRIGGER shadow_runs_defined
BEFORE UPDATE OF kind, name, rule_id, version_id, config, config_hash, symbols, tf, start_time,
                 start_note, expect, created_ms, app_version, sim_version, market_costs
ON shadow_runs
BEGIN
    SELECT RAISE(ABORT, 'a shadow run keeps what it was started with');
END;
)sql",

    // 82
    R"sql(
ALTER TABLE paper_signals ADD COLUMN exit_bt INTEGER;
ALTER TABLE paper_signals ADD COLUMN exit_why TEXT;
)sql",

    // 83
    R"sql(
ALTER TABLE proposals ADD COLUMN plan_note TEXT;
ALTER TABLE proposals ADD COLUMN ev_r REAL;
ALTER TABLE proposals ADD COLUMN ev_note TEXT;
)sql",

    // 84: per-turn usage of the language models
    R"sql(
ALTER TABLE llm_usage ADD COLUMN cache_read INTEGER;
ALTER TABLE llm_usage ADD COLUMN cache_write INTEGER;
ALTER TABLE llm_usage ADD COLUMN num_turns INTEGER;
ALTER TABLE llm_usage ADD COLUMN models TEXT CHECK (models IS NULL OR json_valid(models));
ALTER TABLE llm_usage ADD COLUMN turn_kind TEXT;
ALTER TABLE llm_usage ADD COLUMN turn_id TEXT;
ALTER TABLE llm_usage ADD COLUMN round INTEGER;
ALTER TABLE llm_usage ADD COLUMN prompt_chars INTEGER;
ALTER TABLE llm_usage ADD COLUMN requests TEXT CHECK (requests IS NULL OR json_valid(requests));
CREATE INDEX llm_usage_turn ON llm_usage(turn_id) WHERE turn_id IS NOT NULL;
)sql",

    // 85: brief modes and reused research
    R"sql(
ALTER TABLE briefs ADD COLUMN mode TEXT
    CHECK (mode IS NULL OR mode IN ('full', 'hybrid', 'light', 'holiday'));
ALTER TABLE briefs ADD COLUMN research_ms INTEGER;
ALTER TABLE briefs ADD COLUMN research_src TEXT
    CHECK (research_src IS NULL OR research_src IN ('web', 'web_delta', 'reused', 'feeds',
                                                    'feeds_capped', 'quiet'));
CREATE TABLE ai_savings (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    at_ms INTEGER NOT NULL,
    kind TEXT NOT NULL CHECK (kind IN ('research_reused', 'news_batched')),
    n INTEGER NOT NULL DEFAULT 1,
    detail TEXT NOT NULL DEFAULT ''
);
CREATE INDEX idx_ai_savings_at ON ai_savings(at_ms);
CREATE TABLE research_answers (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    at_ms INTEGER NOT NULL,
    question TEXT NOT NULL,
    qkey TEXT NOT NULL,
    answer TEXT NOT NULL
);
CREATE INDEX idx_research_answers_at ON research_answers(at_ms);
)sql",
};

}  // namespace

std::span<const std::string_view> migration_scripts_43_to_85() { return kScripts; }

}  // namespace vostrel::history
