// Schema steps 1 to 42 of the history database.
//
// Which feature owns the tables these steps create (the feature's code is the
// only writer of its table's rows; the steps only shape them):
//
//   briefs                                   morning brief
//   feeds, news_items, news_analysis,
//   news_reactions                           news
//   reviews                                  weekly review
//   chat_messages, chat_attachments          desk chat
//   proposals                                trade ideas
//   proposal_outcomes                        idea scorecard
//   deep_dives                               deep dives
//   memory                                   AI memory
//   app_log                                  in-app problem log
//   bars, bar_series                         price bar store
//   backtests, backtest_trials               backtester
//   calendar_events                          economic calendar
//   cot_reports, yields                      market flows
//   llm_usage                                AI usage log
//   managed_trades, trade_presets,
//   trade_rule_trades                        trade management
//   closed_trades                            closed-trade record (journal)
//   app_kv                                   history store key-value table
//   spread_samples                           spread statistics
//   price_watches                            lead's price watches
//   paper_signals                            paper book
//   journal_tags, journal_entries,
//   journal_entry_tags, journal_images       trade journal
//   rules                                    own trading rules
//   support_tickets                          support conversations
//   announcements_read                       announcements
//   challenges                               trading challenges
//   price_alerts, price_alert_fires          price alerts
//   replay_sessions                          market replay
//   companion_messages, companion_actions,
//   companion_reminders, companion_moods     companion
//   playbooks, playbook_versions,
//   playbook_rules, journal_trade_playbooks,
//   journal_rule_answers                     playbooks
//   filter_presets                           trade filters
//   trade_review_progress                    trade review
//   strategy_lineages, strategy_drafts,
//   strategy_explanations                    described strategies
//   pretrade_checks, trade_fills             trading coach
//   trading_days, trading_day_plans,
//   trading_day_plan_playbooks,
//   trading_day_notes, trading_day_reviews,
//   trading_day_summaries                    trading day
//
// A step's script is never edited once released: databases in the field
// have run it, and only the version number records that.

#include <array>

#include "agents/history/migration_scripts.hpp"

namespace vostrel::history {
namespace {

constexpr std::array<std::string_view, 42> kScripts{
    // 1
    R"sql(
CREATE TABLE briefs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_at INTEGER NOT NULL,
    finished_at INTEGER,
    day TEXT NOT NULL,
    status TEXT NOT NULL,
    trigger TEXT NOT NULL,
    provider TEXT NOT NULL,
    model TEXT NOT NULL DEFAULT '',
    symbols TEXT NOT NULL,
    technicals TEXT,
    research TEXT,
    sources TEXT,
    brief TEXT,
    error TEXT,
    cost_usd REAL,
    input_tokens INTEGER,
    output_tokens INTEGER
);
CREATE INDEX idx_briefs_day ON briefs(day);
)sql",

    // 2
    R"sql(
CREATE TABLE feeds (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    url TEXT NOT NULL UNIQUE,
    title TEXT NOT NULL,
    enabled INTEGER NOT NULL DEFAULT 1,
    builtin INTEGER NOT NULL DEFAULT 0,
    last_fetch_ms INTEGER,
    last_error TEXT,
    created_at INTEGER NOT NULL
);
CREATE TABLE news_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    feed_id INTEGER,
    guid TEXT NOT NULL UNIQUE,
    url TEXT NOT NULL DEFAULT '',
    title TEXT NOT NULL,
    summary TEXT NOT NULL DEFAULT '',
    published_ms INTEGER,
    fetched_ms INTEGER NOT NULL,
    status TEXT NOT NULL
);
CREATE INDEX idx_news_status ON news_items(status);
CREATE INDEX idx_news_published ON news_items(published_ms);
CREATE TABLE news_analysis (
    item_id INTEGER PRIMARY KEY,
    analyzed_ms INTEGER NOT NULL,
    provider TEXT NOT NULL,
    relevant INTEGER NOT NULL,
    importance TEXT NOT NULL,
    summary TEXT NOT NULL,
    horizon TEXT NOT NULL,
    impacts TEXT NOT NULL
);
CREATE TABLE news_reactions (
    item_id INTEGER NOT NULL,
    symbol TEXT NOT NULL,
    horizon TEXT NOT NULL,
    at_ms INTEGER NOT NULL,
    price REAL NOT NULL,
    PRIMARY KEY (item_id, symbol, horizon)
);
)sql",

    // 3
    R"sql(
CREATE TABLE reviews (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_at INTEGER NOT NULL,
    period_start_ms INTEGER NOT NULL,
    status TEXT NOT NULL,
    provider TEXT NOT NULL,
    review TEXT,
    error TEXT
);
)sql",

    // 4
    R"sql(
CREATE TABLE chat_messages (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_at INTEGER NOT NULL,
    role TEXT NOT NULL,
    content TEXT NOT NULL,
    kind TEXT NOT NULL DEFAULT 'chat',
    provider TEXT NOT NULL DEFAULT ''
);
CREATE TABLE proposals (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_at INTEGER NOT NULL,
    message_id INTEGER,
    kind TEXT NOT NULL,
    symbol TEXT NOT NULL,
    side TEXT NOT NULL,
    ticket INTEGER NOT NULL DEFAULT 0,
    risk_pct REAL NOT NULL DEFAULT 0,
    sl_points INTEGER NOT NULL DEFAULT 0,
    tp_points INTEGER NOT NULL DEFAULT 0,
    confidence TEXT NOT NULL,
    rationale TEXT NOT NULL,
    expires_at INTEGER NOT NULL,
    status TEXT NOT NULL,
    decided_by TEXT,
    decided_at INTEGER,
    lots REAL,
    result TEXT
);
CREATE INDEX idx_proposals_status ON proposals(status);
)sql",

    // 5
    R"sql(
ALTER TABLE proposals ADD COLUMN sl_price REAL NOT NULL DEFAULT 0;
ALTER TABLE proposals ADD COLUMN tp_price REAL NOT NULL DEFAULT 0;
)sql",

    // 6
    R"sql(
ALTER TABLE briefs ADD COLUMN market TEXT;
CREATE TABLE deep_dives (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_at INTEGER NOT NULL,
    symbol TEXT NOT NULL,
    provider TEXT NOT NULL,
    status TEXT NOT NULL,
    technicals TEXT,
    result TEXT,
    error TEXT
);
CREATE INDEX idx_deep_dives_symbol ON deep_dives(symbol, created_at);
)sql",

    // 7
    R"sql(
CREATE TABLE memory (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    kind TEXT NOT NULL, -- brief | brief_symbol | news | review | deep_dive | lead
    ref_id INTEGER NOT NULL,
    chunk TEXT NOT NULL DEFAULT '',
    day TEXT NOT NULL,
    symbol TEXT NOT NULL DEFAULT '',
    created_at INTEGER NOT NULL,
    text TEXT NOT NULL,
    model TEXT NOT NULL,
    embedding BLOB NOT NULL, -- unit-length little-endian f32
    UNIQUE (kind, ref_id, chunk)
);
CREATE INDEX idx_memory_symbol ON memory(symbol, day);
)sql",

    // 8
    R"sql(
CREATE TABLE app_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    at_ms INTEGER NOT NULL,
    level TEXT NOT NULL,
    source TEXT NOT NULL,
    message TEXT NOT NULL
);
CREATE INDEX idx_app_log_level ON app_log(level, id);
)sql",

    // 9
    R"sql(
CREATE TABLE bars (
    symbol TEXT NOT NULL,
    tf TEXT NOT NULL,
    t INTEGER NOT NULL,
    open REAL NOT NULL,
    high REAL NOT NULL,
    low REAL NOT NULL,
    close REAL NOT NULL,
    volume REAL NOT NULL DEFAULT 0,
    PRIMARY KEY (symbol, tf, t)
) WITHOUT ROWID;
CREATE TABLE bar_series (
    symbol TEXT NOT NULL,
    tf TEXT NOT NULL,
    digits INTEGER NOT NULL DEFAULT 5,
    source TEXT NOT NULL DEFAULT '',
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (symbol, tf)
);
CREATE TABLE backtests (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_at INTEGER NOT NULL,
    name TEXT NOT NULL,
    symbol TEXT NOT NULL,
    tf TEXT NOT NULL,
    config TEXT NOT NULL,
    summary TEXT NOT NULL,
    result TEXT NOT NULL,
    shared INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX idx_backtests_symbol ON backtests(symbol, created_at);
)sql",

    // 10
    R"sql(
CREATE TABLE calendar_events (
    at_ms INTEGER NOT NULL,
    currency TEXT NOT NULL,
    title TEXT NOT NULL,
    impact TEXT NOT NULL,
    forecast TEXT NOT NULL DEFAULT '',
    previous TEXT NOT NULL DEFAULT '',
    fetched_ms INTEGER NOT NULL,
    PRIMARY KEY (at_ms, currency, title)
) WITHOUT ROWID;
)sql",

    // 11
    R"sql(
ALTER TABLE deep_dives ADD COLUMN research TEXT;
)sql",

    // 12
    R"sql(
ALTER TABLE proposals ADD COLUMN auto_note TEXT;
)sql",

    // 13
    R"sql(
CREATE TABLE llm_usage (
    id INTEGER PRIMARY KEY,
    at_ms INTEGER NOT NULL,
    task TEXT NOT NULL,
    provider TEXT NOT NULL,
    model TEXT NOT NULL,
    input_tokens INTEGER,
    output_tokens INTEGER,
    web_searches INTEGER,
    cost_usd REAL,
    ok INTEGER NOT NULL,
    ms INTEGER NOT NULL
);
CREATE INDEX llm_usage_at ON llm_usage(at_ms);
)sql",

    // 14
    R"sql(
CREATE TABLE managed_trades (
    ticket INTEGER PRIMARY KEY,
    initial_sl REAL NOT NULL,
    initial_risk REAL NOT NULL,
    first_seen_ms INTEGER NOT NULL
);
)sql",

    // 15: keyed by the MetaTrader ticket until trading accounts arrive
    R"sql(
CREATE TABLE closed_trades (
    ticket INTEGER PRIMARY KEY,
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
    seen_ms INTEGER NOT NULL
);
CREATE INDEX idx_closed_trades_close ON closed_trades(close_ms);
)sql",

    // 16
    R"sql(
ALTER TABLE proposals ADD COLUMN quality INTEGER;
ALTER TABLE proposals ADD COLUMN quality_note TEXT;
ALTER TABLE proposals ADD COLUMN slippage_points REAL;
)sql",

    // 17: app_kv may already exist in databases of early builds
    R"sql(
ALTER TABLE proposals ADD COLUMN entry_price REAL;
ALTER TABLE proposals ADD COLUMN entry_spread REAL;
ALTER TABLE proposals ADD COLUMN entry_bt INTEGER;
CREATE TABLE proposal_outcomes (
    proposal_id INTEGER PRIMARY KEY,
    scored_ms INTEGER NOT NULL,
    outcome TEXT NOT NULL,
    r REAL NOT NULL DEFAULT 0,
    entry REAL NOT NULL DEFAULT 0,
    exit_t INTEGER,
    mfe_r REAL,
    mae_r REAL
);
CREATE TABLE IF NOT EXISTS app_kv (k TEXT PRIMARY KEY, v TEXT NOT NULL);
)sql",

    // 18
    R"sql(
ALTER TABLE proposals ADD COLUMN probability REAL;
ALTER TABLE proposals ADD COLUMN hold_hours INTEGER;
ALTER TABLE proposals ADD COLUMN invalidation TEXT;
ALTER TABLE proposals ADD COLUMN cost_pct_r REAL;
ALTER TABLE proposals ADD COLUMN rule_fired INTEGER;
ALTER TABLE proposals ADD COLUMN rule_note TEXT;
ALTER TABLE proposals ADD COLUMN prompt_version TEXT;
ALTER TABLE proposals ADD COLUMN model TEXT;
)sql",

    // 19
    R"sql(
CREATE TABLE backtest_trials (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_at INTEGER NOT NULL,
    symbol TEXT NOT NULL,
    tf TEXT NOT NULL,
    name TEXT NOT NULL,
    config_hash TEXT NOT NULL,
    sharpe REAL,
    expectancy_r REAL NOT NULL DEFAULT 0,
    trades INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX idx_backtest_trials_sym ON backtest_trials(symbol, tf);
)sql",

    // 20
    R"sql(
CREATE TABLE spread_samples (
    symbol TEXT NOT NULL,
    how INTEGER NOT NULL,
    n INTEGER NOT NULL DEFAULT 0,
    sum REAL NOT NULL DEFAULT 0,
    max REAL NOT NULL DEFAULT 0,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (symbol, how)
);
ALTER TABLE proposals ADD COLUMN fill_price REAL;
ALTER TABLE proposals ADD COLUMN exec_spread_points REAL;
ALTER TABLE proposals ADD COLUMN shortfall_points REAL;
)sql",

    // 21
    R"sql(
CREATE TABLE price_watches (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_at INTEGER NOT NULL,
    symbol TEXT NOT NULL,
    direction TEXT NOT NULL,
    price REAL NOT NULL,
    note TEXT NOT NULL DEFAULT '',
    expires_at INTEGER NOT NULL,
    status TEXT NOT NULL DEFAULT 'active',
    fired_at INTEGER
);
CREATE TABLE cot_reports (
    market TEXT NOT NULL,
    day TEXT NOT NULL,
    oi REAL NOT NULL,
    long REAL NOT NULL,
    short REAL NOT NULL,
    am_long REAL,
    am_short REAL,
    PRIMARY KEY (market, day)
) WITHOUT ROWID;
CREATE TABLE yields (
    series TEXT NOT NULL,
    day TEXT NOT NULL,
    value REAL NOT NULL,
    PRIMARY KEY (series, day)
) WITHOUT ROWID;
CREATE TABLE paper_signals (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_at INTEGER NOT NULL,
    symbol TEXT NOT NULL,
    side TEXT NOT NULL,
    reason TEXT NOT NULL DEFAULT '',
    score INTEGER,
    regime TEXT NOT NULL DEFAULT '',
    quality INTEGER,
    sl_points INTEGER NOT NULL,
    tp_points INTEGER NOT NULL,
    entry_price REAL NOT NULL,
    entry_spread REAL NOT NULL DEFAULT 0,
    entry_bt INTEGER NOT NULL,
    funds_with INTEGER,
    funds_crowded INTEGER,
    rates_with INTEGER,
    outcome TEXT,
    r REAL,
    scored_ms INTEGER,
    exit_t INTEGER
);
ALTER TABLE proposals ADD COLUMN probability_adjusted REAL;
CREATE INDEX idx_paper_open ON paper_signals(symbol, side) WHERE outcome IS NULL;
)sql",

    // 22: the journal is keyed by the MetaTrader ticket until trading accounts arrive
    R"sql(
CREATE TABLE journal_tags (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    kind TEXT NOT NULL,
    name TEXT NOT NULL,
    archived INTEGER NOT NULL DEFAULT 0,
    builtin INTEGER NOT NULL DEFAULT 0,
    UNIQUE (kind, name)
);
INSERT INTO journal_tags (kind, name, builtin) VALUES
    ('setup', 'breakout', 1),
    ('setup', 'pullback in trend', 1),
    ('setup', 'range fade', 1),
    ('setup', 'reversal', 1),
    ('setup', 'news trade', 1),
    ('setup', 'carry or swing', 1),
    ('setup', 'trend rule', 1),
    ('mistake', 'entered early', 1),
    ('mistake', 'chased the entry', 1),
    ('mistake', 'no stop loss', 1),
    ('mistake', 'moved the stop further', 1),
    ('mistake', 'closed early', 1),
    ('mistake', 'held too long', 1),
    ('mistake', 'oversized', 1),
    ('mistake', 'revenge trade', 1),
    ('mistake', 'traded through news', 1),
    ('mistake', 'outside my sessions', 1),
    ('mistake', 'broke a rule', 1);
CREATE TABLE journal_entries (
    ticket INTEGER PRIMARY KEY, -- closed_trades.ticket
    reason TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    plan_score INTEGER,
    mood TEXT,
    reviewed_ms INTEGER,
    detected_ms INTEGER,
    updated_ms INTEGER NOT NULL
);
CREATE TABLE journal_entry_tags (
    ticket INTEGER NOT NULL, -- closed_trades.ticket
    tag_id INTEGER NOT NULL REFERENCES journal_tags(id),
    state TEXT NOT NULL,
    origin TEXT NOT NULL,
    note TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (ticket, tag_id)
);
)sql",

    // 23
    R"sql(
ALTER TABLE journal_entries ADD COLUMN mfe_r REAL;
ALTER TABLE journal_entries ADD COLUMN mae_r REAL;
ALTER TABLE journal_entries ADD COLUMN picture_ms INTEGER;
CREATE TABLE journal_images (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ticket INTEGER NOT NULL,
    file TEXT NOT NULL,
    caption TEXT NOT NULL DEFAULT '',
    added_ms INTEGER NOT NULL
);
CREATE INDEX idx_journal_images_ticket ON journal_images(ticket);
)sql",

    // 24
    R"sql(
CREATE TABLE rules (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_at INTEGER NOT NULL,
    name TEXT NOT NULL UNIQUE,
    config TEXT NOT NULL,
    symbols TEXT NOT NULL DEFAULT '[]',
    enabled INTEGER NOT NULL DEFAULT 0,
    mode TEXT NOT NULL DEFAULT 'paper',
    backtest_id INTEGER,
    last_run_ms INTEGER,
    last_run TEXT
);
ALTER TABLE paper_signals ADD COLUMN rule_id INTEGER;
)sql",

    // 25
    R"sql(
CREATE TABLE chat_attachments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    message_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    media_type TEXT NOT NULL,
    size INTEGER NOT NULL,
    data BLOB NOT NULL
);
CREATE INDEX idx_chat_attachments_message ON chat_attachments(message_id);
)sql",

    // 26
    R"sql(
ALTER TABLE proposals ADD COLUMN lead_view TEXT;
ALTER TABLE proposals ADD COLUMN lead_note TEXT;
)sql",

    // 27
    R"sql(
CREATE TABLE support_tickets (
    id TEXT PRIMARY KEY,
    token TEXT NOT NULL,
    created_ms INTEGER NOT NULL
);
)sql",

    // 28
    R"sql(
CREATE TABLE announcements_read (
    id TEXT PRIMARY KEY,
    read_ms INTEGER NOT NULL
);
)sql",

    // 29
    R"sql(
CREATE TABLE trade_presets (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE,
    rules TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
INSERT INTO trade_presets (name, rules, created_at) VALUES
    ('Standard', '{"breakeven":true,"be_at":1,"be_unit":"r","be_buffer_points":10,"trail":"atr","trail_from_r":2,"trail_atr":2,"trail_tf":"H1","partial1_r":2,"partial1_pct":50,"be_after_partial":true}', 0),
    ('Breakeven only', '{"breakeven":true,"be_at":1,"be_unit":"r","be_buffer_points":10,"trail":"off"}', 0);
CREATE TABLE trade_rule_trades (
    ticket INTEGER PRIMARY KEY,
    preset_id INTEGER,
    picked_by TEXT NOT NULL DEFAULT 'default',
    symbol TEXT NOT NULL DEFAULT '',
    side TEXT NOT NULL DEFAULT '',
    open_price REAL NOT NULL DEFAULT 0,
    open_ms INTEGER NOT NULL DEFAULT 0,
    point REAL NOT NULL DEFAULT 0,
    initial_sl REAL NOT NULL DEFAULT 0,
    initial_lots REAL NOT NULL DEFAULT 0,
    be_done INTEGER NOT NULL DEFAULT 0,
    p1_done INTEGER NOT NULL DEFAULT 0,
    p2_done INTEGER NOT NULL DEFAULT 0,
    time_done INTEGER NOT NULL DEFAULT 0,
    trail_on INTEGER NOT NULL DEFAULT 0,
    seen INTEGER NOT NULL DEFAULT 0,
    last_action TEXT,
    last_action_ms INTEGER,
    retry_after_ms INTEGER NOT NULL DEFAULT 0,
    first_seen_ms INTEGER NOT NULL
);
CREATE INDEX idx_trade_rule_trades_open ON trade_rule_trades(symbol, open_ms);
)sql",

    // 30
    R"sql(
CREATE TABLE challenges (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    run_id INTEGER NOT NULL DEFAULT 0,
    phase INTEGER NOT NULL,
    name TEXT NOT NULL,
    account TEXT NOT NULL,
    start_balance REAL NOT NULL,
    start_ms INTEGER NOT NULL,
    rules TEXT NOT NULL,
    state TEXT NOT NULL,
    status TEXT NOT NULL,
    reason TEXT NOT NULL DEFAULT '',
    ended_ms INTEGER,
    active INTEGER NOT NULL DEFAULT 1,
    created_ms INTEGER NOT NULL
);
CREATE INDEX idx_challenges_run ON challenges(run_id);
)sql",

    // 31
    R"sql(
CREATE TABLE price_alerts (
    id TEXT PRIMARY KEY,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    symbol TEXT NOT NULL,
    kind TEXT NOT NULL,
    level REAL,
    timeframe TEXT NOT NULL DEFAULT '',
    ma_type TEXT NOT NULL DEFAULT '',
    period INTEGER,
    note TEXT NOT NULL DEFAULT '',
    every_time INTEGER NOT NULL DEFAULT 0,
    cooldown_min INTEGER NOT NULL DEFAULT 60,
    expires_at INTEGER,
    status TEXT NOT NULL DEFAULT 'active',
    source TEXT NOT NULL DEFAULT 'app',
    last_price REAL,
    last_bar INTEGER,
    last_fired_at INTEGER,
    fired_count INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX idx_price_alerts_status ON price_alerts(status);
CREATE TABLE price_alert_fires (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    alert_id TEXT NOT NULL,
    at INTEGER NOT NULL,
    symbol TEXT NOT NULL,
    title TEXT NOT NULL,
    body TEXT NOT NULL,
    price REAL
);
CREATE INDEX idx_price_alert_fires_at ON price_alert_fires(at);
)sql",

    // 32
    R"sql(
CREATE TABLE replay_sessions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    symbol TEXT NOT NULL,
    timeframe TEXT NOT NULL,
    digits INTEGER NOT NULL,
    start_balance REAL NOT NULL,
    spread_points REAL NOT NULL,
    pip_value REAL NOT NULL,
    start_t INTEGER NOT NULL,
    cursor_t INTEGER NOT NULL,
    lots REAL NOT NULL,
    actions TEXT NOT NULL DEFAULT '[]',
    finished_at INTEGER,
    summary TEXT
);
)sql",

    // 33
    R"sql(
CREATE TABLE companion_messages (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_at INTEGER NOT NULL,
    role TEXT NOT NULL,
    content TEXT NOT NULL,
    screen TEXT NOT NULL DEFAULT '',
    mood TEXT NOT NULL DEFAULT '',
    reply_to INTEGER
);
)sql",

    // 34
    R"sql(
ALTER TABLE companion_messages ADD COLUMN source TEXT NOT NULL DEFAULT 'ai';
)sql",

    // 35
    R"sql(
CREATE TABLE playbooks (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    archived INTEGER NOT NULL DEFAULT 0,
    example TEXT NOT NULL DEFAULT '',
    created_ms INTEGER NOT NULL,
    updated_ms INTEGER NOT NULL
);
CREATE TABLE playbook_versions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    playbook_id INTEGER NOT NULL REFERENCES playbooks(id),
    version INTEGER NOT NULL,
    name TEXT NOT NULL,
    description TEXT NOT NULL DEFAULT '',
    rationale TEXT NOT NULL DEFAULT '',
    market_context TEXT NOT NULL DEFAULT '',
    created_ms INTEGER NOT NULL,
    UNIQUE (playbook_id, version)
);
CREATE TABLE playbook_rules (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    version_id INTEGER NOT NULL REFERENCES playbook_versions(id),
    grp TEXT NOT NULL,
    position INTEGER NOT NULL,
    text TEXT NOT NULL,
    required INTEGER NOT NULL DEFAULT 1,
    UNIQUE (version_id, position)
);
CREATE TABLE journal_trade_playbooks (
    ticket INTEGER PRIMARY KEY, -- closed_trades.ticket
    account TEXT NOT NULL DEFAULT '',
    version_id INTEGER NOT NULL REFERENCES playbook_versions(id),
    assigned_ms INTEGER NOT NULL,
    reviewed_ms INTEGER
);
CREATE TABLE journal_rule_answers (
    ticket INTEGER NOT NULL, -- closed_trades.ticket
    rule_id INTEGER NOT NULL REFERENCES playbook_rules(id),
    state TEXT NOT NULL,
    note TEXT NOT NULL DEFAULT '',
    updated_ms INTEGER NOT NULL,
    PRIMARY KEY (ticket, rule_id)
);
CREATE INDEX idx_playbook_versions_pb ON playbook_versions(playbook_id);
CREATE INDEX idx_journal_trade_playbooks_version ON journal_trade_playbooks(version_id);
)sql",

    // 36
    R"sql(
CREATE TABLE filter_presets (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL UNIQUE COLLATE NOCASE,
    schema INTEGER NOT NULL,
    conditions TEXT NOT NULL,
    created_ms INTEGER NOT NULL,
    updated_ms INTEGER NOT NULL
);
CREATE INDEX idx_closed_trades_open ON closed_trades(open_ms);
CREATE INDEX idx_closed_trades_symbol ON closed_trades(symbol, close_ms);
)sql",

    // 37
    R"sql(
CREATE TABLE trade_review_progress (
    ticket INTEGER PRIMARY KEY, -- closed_trades.ticket
    account TEXT NOT NULL DEFAULT '',
    timeframe TEXT NOT NULL,
    cursor_t INTEGER NOT NULL,
    updated_ms INTEGER NOT NULL
);
)sql",

    // 38
    R"sql(
CREATE TABLE strategy_lineages (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_ms INTEGER NOT NULL,
    updated_ms INTEGER NOT NULL
);
CREATE TABLE strategy_drafts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    lineage_id INTEGER NOT NULL REFERENCES strategy_lineages(id),
    revision INTEGER NOT NULL,
    parent_id INTEGER REFERENCES strategy_drafts(id),
    origin TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'ok',
    description TEXT NOT NULL,
    answers TEXT NOT NULL DEFAULT '[]',
    decisions TEXT NOT NULL DEFAULT '[]',
    response TEXT NOT NULL,
    review TEXT NOT NULL DEFAULT '[]',
    config TEXT NOT NULL,
    config_hash TEXT NOT NULL,
    provider TEXT NOT NULL DEFAULT '',
    model TEXT NOT NULL DEFAULT '',
    created_ms INTEGER NOT NULL,
    updated_ms INTEGER NOT NULL,
    UNIQUE (lineage_id, revision)
);
CREATE TABLE strategy_explanations (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    draft_id INTEGER NOT NULL REFERENCES strategy_drafts(id),
    backtest_id INTEGER NOT NULL,
    content TEXT NOT NULL,
    provider TEXT NOT NULL DEFAULT '',
    model TEXT NOT NULL DEFAULT '',
    created_ms INTEGER NOT NULL
);
ALTER TABLE backtests ADD COLUMN draft_id INTEGER;
CREATE INDEX idx_strategy_drafts_lineage ON strategy_drafts(lineage_id, revision);
CREATE INDEX idx_backtests_draft ON backtests(draft_id);
)sql",

    // 39
    R"sql(
CREATE TABLE companion_actions (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    at_ms INTEGER NOT NULL,
    skill TEXT NOT NULL,
    summary TEXT NOT NULL,
    outcome TEXT NOT NULL, -- done | refused | failed | asked | cancelled
    detail TEXT NOT NULL DEFAULT ''
);
CREATE TABLE companion_reminders (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    created_ms INTEGER NOT NULL,
    due_ms INTEGER NOT NULL,
    text TEXT NOT NULL,
    done INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX idx_companion_actions_at ON companion_actions(at_ms);
)sql",

    // 40
    R"sql(
CREATE TABLE pretrade_checks (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    at_ms INTEGER NOT NULL,
    ticket INTEGER NOT NULL,
    symbol TEXT NOT NULL,
    side TEXT NOT NULL,
    items TEXT NOT NULL,
    broken INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE trade_fills (
    ticket INTEGER PRIMARY KEY,
    at_ms INTEGER NOT NULL,
    symbol TEXT NOT NULL,
    side TEXT NOT NULL,
    expected REAL NOT NULL,
    price REAL NOT NULL,
    slip_points REAL NOT NULL,
    spread_points REAL
);
CREATE TABLE companion_moods (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    at_ms INTEGER NOT NULL,
    mood TEXT NOT NULL,
    note TEXT NOT NULL DEFAULT ''
);
CREATE INDEX idx_pretrade_checks_ticket ON pretrade_checks(ticket);
CREATE INDEX idx_pretrade_checks_at ON pretrade_checks(at_ms);
CREATE INDEX idx_trade_fills_at ON trade_fills(at_ms);
)sql",

    // 41
    R"sql(
ALTER TABLE strategy_drafts ADD COLUMN resolutions TEXT;
)sql",

    // 42: trading days keyed by login until trading accounts arrive
    R"sql(
CREATE TABLE trading_days (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    account TEXT NOT NULL DEFAULT '',
    day TEXT NOT NULL,
    offset_s INTEGER,
    created_ms INTEGER NOT NULL,
    updated_ms INTEGER NOT NULL,
    lesson TEXT NOT NULL DEFAULT '',
    lesson_ms INTEGER,
    UNIQUE (account, day)
);
CREATE TABLE trading_day_plans (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    day_id INTEGER NOT NULL REFERENCES trading_days(id),
    version INTEGER NOT NULL,
    content TEXT NOT NULL,
    committed_ms INTEGER NOT NULL,
    after_trading TEXT NOT NULL,
    after_day_end TEXT NOT NULL,
    UNIQUE (day_id, version)
);
CREATE TABLE trading_day_plan_playbooks (
    plan_id INTEGER NOT NULL REFERENCES trading_day_plans(id),
    version_id INTEGER NOT NULL REFERENCES playbook_versions(id),
    PRIMARY KEY (plan_id, version_id)
);
CREATE TABLE trading_day_notes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    day_id INTEGER NOT NULL REFERENCES trading_days(id),
    at_ms INTEGER NOT NULL,
    phase TEXT NOT NULL,
    text TEXT NOT NULL
);
CREATE TABLE trading_day_reviews (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    day_id INTEGER NOT NULL REFERENCES trading_days(id),
    completed_ms INTEGER NOT NULL,
    reopened_ms INTEGER,
    plan_id INTEGER REFERENCES trading_day_plans(id),
    reflection TEXT NOT NULL DEFAULT '',
    fingerprint TEXT NOT NULL,
    snapshot TEXT NOT NULL
);
CREATE TABLE trading_day_summaries (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    day_id INTEGER NOT NULL REFERENCES trading_days(id),
    created_ms INTEGER NOT NULL,
    fingerprint TEXT NOT NULL,
    content TEXT NOT NULL,
    provider TEXT NOT NULL DEFAULT '',
    model TEXT NOT NULL DEFAULT ''
);
CREATE INDEX idx_trading_day_plans_day ON trading_day_plans(day_id, version);
CREATE INDEX idx_trading_day_plan_playbooks_version ON trading_day_plan_playbooks(version_id);
CREATE INDEX idx_trading_day_notes_day ON trading_day_notes(day_id, at_ms);
CREATE INDEX idx_trading_day_reviews_day ON trading_day_reviews(day_id, completed_ms);
CREATE INDEX idx_trading_day_summaries_day ON trading_day_summaries(day_id, created_ms);
)sql",
};

}  // namespace

std::span<const std::string_view> migration_scripts_1_to_42() { return kScripts; }

}  // namespace vostrel::history
