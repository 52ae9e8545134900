#include "app/command_catalogue.hpp"

#include <algorithm>
#include <array>

namespace vostrel::app {
namespace {

constexpr auto sync_ = CommandKind::synchronous;
constexpr auto async_ = CommandKind::asynchronous;

// name, kind, owner, companion window may call it
constexpr std::array kCatalogue = std::to_array<CommandInfo>({
    // 3 Settings file and secret store
    {"settings_reset_notice", sync_, 3, false},

    // 5 Trading accounts and reporting scope
    {"legacy_mapping_apply", sync_, 5, false},
    {"legacy_mapping_dismiss", sync_, 5, false},
    {"legacy_mapping_plan", sync_, 5, false},
    {"legacy_mapping_revert", sync_, 5, false},
    {"reporting_account", sync_, 5, false},
    {"reporting_account_set", sync_, 5, false},
    {"vostrel_account_archive", sync_, 5, false},
    {"vostrel_account_kind", sync_, 5, false},
    {"vostrel_account_rename", sync_, 5, false},
    {"vostrel_account_resolve", sync_, 5, false},
    {"trading_accounts", sync_, 5, false},

    // 6 MetaTrader bridge: local server, wire protocol and EA setup
    {"add_hosts_entry", sync_, 6, false},
    {"set_vostrel_account", sync_, 6, false},
    {"connect_one_click", async_, 6, false},
    {"install_ea", async_, 6, false},
    {"setup_status", async_, 6, false},
    {"update_eas", async_, 6, false},

    // 8 Risk monitor: loss tracking, stop protection and emergency close
    {"acknowledge_max_loss", sync_, 8, false},

    // 9 Risk limits, pre-trade checks, blackouts and challenges
    {"acknowledge_unprotected", sync_, 9, false},
    {"add_blackout", sync_, 9, false},
    {"challenge_end", sync_, 9, false},
    {"challenge_next_phase", sync_, 9, false},
    {"challenge_overview", sync_, 9, false},
    {"challenge_presets", sync_, 9, false},
    {"challenge_start", sync_, 9, false},
    {"challenge_update", sync_, 9, false},
    {"clear_loss_halt", sync_, 9, false},
    {"clear_pause", sync_, 9, false},
    {"get_bridge_key", sync_, 9, false},
    {"get_status", sync_, 9, false},
    {"list_blackouts", sync_, 9, false},
    {"recent_commands", sync_, 9, false},
    {"remove_blackout", sync_, 9, false},
    {"review_unresolved_command", sync_, 9, false},
    {"set_risk_limits", sync_, 9, false},
    {"set_trading_halted", sync_, 9, false},
    {"unresolved_commands", sync_, 9, false},
    {"acknowledge_emergency", async_, 9, false},
    {"cancel_pending_orders", async_, 9, false},
    {"close_all", async_, 9, false},
    {"close_position", async_, 9, false},
    {"get_account", async_, 9, false},
    {"modify_position", async_, 9, false},
    {"place_order", async_, 9, false},
    {"preview_order", async_, 9, false},
    {"risk_book", async_, 9, false},

    // 10 Task supervisor and background scheduling
    {"get_app_prefs", sync_, 10, false},
    {"hide_to_tray", sync_, 10, false},
    {"quit_app", sync_, 10, false},
    {"set_app_prefs", sync_, 10, false},

    // 12 Price bars, broker symbols, data quality and the Markets page
    {"history_delete", sync_, 12, false},
    {"history_import", sync_, 12, false},
    {"history_series", sync_, 12, false},
    {"analyze_symbol", async_, 12, false},
    {"broker_symbols", async_, 12, false},
    {"data_quality_report", async_, 12, false},
    {"history_download", async_, 12, false},
    {"market_overview", async_, 12, false},
    {"signal_board", async_, 12, false},
    {"symbol_outlook", async_, 12, false},

    // 13 Language-model providers and AI usage
    {"ai_usage", sync_, 13, false},
    {"clear_anthropic_key", sync_, 13, false},
    {"get_ai_settings", sync_, 13, false},
    {"set_provider", sync_, 13, false},
    {"check_provider", async_, 13, false},
    {"check_symbols", async_, 13, false},
    {"set_anthropic_key", async_, 13, false},

    // 16 Desk commands, chat and agent settings
    {"agents_overview", sync_, 16, false},
    {"chat_attachment_data", sync_, 16, false},
    {"chat_history", sync_, 16, false},
    {"chat_page", sync_, 16, false},
    {"chat_read_file", sync_, 16, false},
    {"get_desk_settings", sync_, 16, false},
    {"lead_busy", sync_, 16, false},
    {"list_proposals", sync_, 16, false},
    {"new_conversation", sync_, 16, false},
    {"reject_proposal", sync_, 16, false},
    {"reset_agent", sync_, 16, false},
    {"save_agent", sync_, 16, false},
    {"search_history", sync_, 16, false},
    {"set_desk_settings", sync_, 16, false},
    {"set_trading_style", sync_, 16, false},
    {"approve_proposal", async_, 16, false},
    {"position_check", async_, 16, false},
    {"review_position", async_, 16, false},
    {"send_chat", async_, 16, false},

    // 17 Auto mode, lead scans and trend desk
    {"desk_auto_place", sync_, 17, false},
    {"desk_watch_status", sync_, 17, false},
    {"get_trend_settings", sync_, 17, false},
    {"set_trend_settings", sync_, 17, false},
    {"trend_status", sync_, 17, false},
    {"desk_account_check", async_, 17, false},
    {"desk_apply_suggested_auto_risk", async_, 17, false},
    {"desk_apply_suggested_limits", async_, 17, false},
    {"desk_auto_skip_symbols", async_, 17, false},
    {"trend_portfolio_preview", async_, 17, false},
    {"trend_run_now", async_, 17, false},

    // 18 Trading day: plan, notes, review and summary
    {"trading_day_add_note", sync_, 18, false},
    {"trading_day_brief", sync_, 18, false},
    {"trading_day_calendar", sync_, 18, false},
    {"trading_day_commit_plan", sync_, 18, false},
    {"trading_day_complete_review", sync_, 18, false},
    {"trading_day_confirm_lesson", sync_, 18, false},
    {"trading_day_facts", sync_, 18, false},
    {"trading_day_get", sync_, 18, false},
    {"trading_day_list", sync_, 18, false},
    {"trading_day_open", sync_, 18, false},
    {"trading_day_reopen_review", sync_, 18, false},
    {"trading_day_review", sync_, 18, false},
    {"trading_day_risk_context", sync_, 18, false},
    {"trading_day_ai_summary", async_, 18, false},

    // 19 Trade journal
    {"journal_categories", sync_, 19, false},
    {"journal_categories_reorder", sync_, 19, false},
    {"journal_category_archive", sync_, 19, false},
    {"journal_category_save", sync_, 19, false},
    {"journal_category_value_add", sync_, 19, false},
    {"journal_category_value_archive", sync_, 19, false},
    {"journal_category_value_rename", sync_, 19, false},
    {"journal_category_values_reorder", sync_, 19, false},
    {"journal_entry_get", sync_, 19, false},
    {"journal_entry_save", sync_, 19, false},
    {"journal_export_csv", sync_, 19, false},
    {"journal_image_add", sync_, 19, false},
    {"journal_image_add_path", sync_, 19, false},
    {"journal_image_caption", sync_, 19, false},
    {"journal_image_data", sync_, 19, false},
    {"journal_image_remove", sync_, 19, false},
    {"journal_images", sync_, 19, false},
    {"journal_queue", sync_, 19, false},
    {"journal_stats", sync_, 19, false},
    {"journal_tag_save", sync_, 19, false},
    {"journal_tags", sync_, 19, false},
    {"journal_trade_categories_set", sync_, 19, false},
    {"journal_trades", sync_, 19, false},
    {"trade_review_progress_get", sync_, 19, false},
    {"trade_review_progress_save", sync_, 19, false},
    {"trade_review_seek", sync_, 19, false},
    {"trading_day_categories_set", sync_, 19, false},
    {"journal_picture", async_, 19, false},
    {"journal_refresh", async_, 19, false},
    {"trade_review_open", async_, 19, false},

    // 21 Strategy collection: references, plans and saved strategies
    {"strategy_actions", sync_, 21, false},
    {"strategy_create_from_trade", sync_, 21, false},
    {"strategy_from_trade", sync_, 21, false},
    {"strategy_latest_preview", sync_, 21, false},
    {"strategy_plan_draft_save", sync_, 21, false},
    {"strategy_practise", sync_, 21, false},
    {"strategy_retest", sync_, 21, false},
    {"strategy_reuse", sync_, 21, false},
    {"strategy_save", sync_, 21, false},
    {"strategy_save_latest", sync_, 21, false},
    {"strategy_saved_archive", sync_, 21, false},
    {"strategy_saved_find", sync_, 21, false},
    {"strategy_saved_get", sync_, 21, false},
    {"strategy_saved_list", sync_, 21, false},

    // 22 Strategy approach capture, order intents and recovery
    {"strategy_approach_options", sync_, 22, false},
    {"strategy_open_positions", sync_, 22, false},
    {"strategy_pin_playbook", sync_, 22, false},
    {"strategy_pin_ref", sync_, 22, false},
    {"strategy_pin_rule", sync_, 22, false},
    {"strategy_plan_create", sync_, 22, false},
    {"strategy_trade", sync_, 22, false},
    {"strategy_trade_assign", sync_, 22, false},
    {"strategy_unknown_orders", sync_, 22, false},
    {"get_positions", async_, 22, false},
    {"strategy_unknown_candidates", async_, 22, false},
    {"strategy_unknown_resolve", async_, 22, false},

    // 26 Playbooks and trade filters
    {"filter_preset_delete", sync_, 26, false},
    {"filter_preset_rename", sync_, 26, false},
    {"filter_preset_save", sync_, 26, false},
    {"filter_presets", sync_, 26, false},
    {"journal_trades_filtered", sync_, 26, false},
    {"playbook_analytics", sync_, 26, false},
    {"playbook_archive", sync_, 26, false},
    {"playbook_assign", sync_, 26, false},
    {"playbook_duplicate", sync_, 26, false},
    {"playbook_get", sync_, 26, false},
    {"playbook_list", sync_, 26, false},
    {"playbook_review_get", sync_, 26, false},
    {"playbook_review_save", sync_, 26, false},
    {"playbook_save", sync_, 26, false},
    {"playbook_unassign", sync_, 26, false},
    {"playbook_version_get", sync_, 26, false},
    {"trade_filter_options", sync_, 26, false},

    // 27 Trade management rules and position check
    {"trade_preset_delete", sync_, 27, false},
    {"trade_preset_save", sync_, 27, false},
    {"trade_rule_pick", sync_, 27, false},
    {"trade_rules_overview", sync_, 27, false},
    {"trade_rules_set", sync_, 27, false},

    // 29 Import batches, conflicts, undo and trade identity
    {"identity_conflict_resolve", sync_, 29, false},
    {"identity_conflict_undo", sync_, 29, false},
    {"identity_conflicts", sync_, 29, false},
    {"import_batch", sync_, 29, false},
    {"import_batches", sync_, 29, false},
    {"import_cancel", sync_, 29, false},
    {"import_conflict_resolve", sync_, 29, false},
    {"import_conflicts", sync_, 29, false},
    {"import_preview_rows", sync_, 29, false},
    {"import_undo", sync_, 29, false},
    {"import_undo_preview", sync_, 29, false},
    {"import_commit", async_, 29, false},
    {"import_preview", async_, 29, false},

    // 30 Performance statistics and report
    {"performance_export", async_, 30, false},
    {"performance_stats", async_, 30, false},

    // 31 Execution quality, trading costs and scorecards
    {"backtest_default_spread", sync_, 31, false},
    {"exec_quality", sync_, 31, false},
    {"exec_quality_export", sync_, 31, false},
    {"idea_scorecard", sync_, 31, false},
    {"paper_book", sync_, 31, false},
    {"proposal_scorecard", sync_, 31, false},
    {"spread_profile", sync_, 31, false},
    {"costs_fill_from_mt", async_, 31, false},
    {"proposal_scorecard_refresh", async_, 31, false},

    // 32 News, economic calendar and market flows
    {"add_manual_news", sync_, 32, false},
    {"calendar_events", sync_, 32, false},
    {"delete_feed", sync_, 32, false},
    {"get_calendar_settings", sync_, 32, false},
    {"get_news_settings", sync_, 32, false},
    {"list_feeds", sync_, 32, false},
    {"list_news", sync_, 32, false},
    {"refresh_news", sync_, 32, false},
    {"set_feed_enabled", sync_, 32, false},
    {"set_news_settings", sync_, 32, false},
    {"add_feed", async_, 32, false},
    {"refresh_calendar", async_, 32, false},
    {"set_calendar_settings", async_, 32, false},

    // 33 Currency strength and retail sentiment
    {"currency_strength", async_, 33, false},
    {"myfxbook_connect", async_, 33, false},
    {"myfxbook_disconnect", async_, 33, false},
    {"retail_sentiment", async_, 33, false},

    // 35 Brief runs and deep dives
    {"get_brief", sync_, 35, false},
    {"list_briefs", sync_, 35, false},
    {"list_deep_dives", sync_, 35, false},
    {"run_brief_now", sync_, 35, false},
    {"run_deep_dive", sync_, 35, false},
    {"set_brief_settings", sync_, 35, false},

    // 36 Position watch, price alerts and trade alerts
    {"notify_update", sync_, 36, false},
    {"price_alert_clear_history", sync_, 36, false},
    {"price_alert_delete", sync_, 36, false},
    {"price_alert_pause", sync_, 36, false},
    {"price_alerts_list", sync_, 36, false},
    {"price_alert_save", async_, 36, false},

    // 37 Notifications and announcements
    {"accept_terms", sync_, 37, false},
    {"announcements_cached", sync_, 37, false},
    {"announcements_mark_all_read", sync_, 37, false},
    {"announcements_mark_read", sync_, 37, false},
    {"announcements_unread", sync_, 37, false},
    {"notify_disconnect", sync_, 37, false},
    {"notify_set_events", sync_, 37, false},
    {"notify_set_options", sync_, 37, false},
    {"notify_set_strategy_health", sync_, 37, false},
    {"notify_status", sync_, 37, false},
    {"sponsored_current", sync_, 37, false},
    {"sponsored_hide", sync_, 37, false},
    {"terms_status", sync_, 37, false},
    {"announcements_list", async_, 37, false},
    {"notify_connect_discord", async_, 37, false},
    {"notify_connect_telegram", async_, 37, false},
    {"notify_telegram_chats", async_, 37, false},
    {"notify_test", async_, 37, false},

    // 38 On-screen companion
    {"companion_anchor", sync_, 38, true},
    {"companion_greet", sync_, 38, true},
    {"companion_hush", sync_, 38, true},
    {"companion_open", sync_, 38, true},
    {"companion_preview", sync_, 38, false},
    {"get_companion_settings", sync_, 38, true},
    {"set_companion_settings", sync_, 38, true},

    // 39 Companion conversation
    {"companion_chat_dock", sync_, 39, true},
    {"companion_forget", sync_, 39, false},
    {"companion_history", sync_, 39, true},
    {"companion_page", sync_, 39, false},
    {"companion_show", sync_, 39, true},
    {"companion_spot_at", sync_, 39, false},
    {"companion_talk_close", sync_, 39, true},
    {"companion_talk_open", sync_, 39, true},
    {"companion_tour_open", sync_, 39, false},
    {"companion_ask", async_, 39, true},

    // 40 Skill catalog, permissions and executor
    {"companion_actions", sync_, 40, false},
    {"companion_actions_clear", sync_, 40, false},
    {"companion_open_path", sync_, 40, true},
    {"companion_reminder_cancel", sync_, 40, false},
    {"companion_reminders", sync_, 40, false},
    {"companion_skills", sync_, 40, false},
    {"companion_skills_stop", sync_, 40, true},
    {"companion_skill_confirm", async_, 40, true},

    // 41 Web and desktop automation skills
    {"companion_listen_stop", sync_, 41, true},
    {"companion_login_delete", sync_, 41, false},
    {"companion_login_save", sync_, 41, false},
    {"companion_voice_available", sync_, 41, true},
    {"companion_listen", async_, 41, true},

    // 42 Trading coach skills
    {"pretrade_arm", sync_, 42, false},
    {"pretrade_check", async_, 42, false},

    // 44 Phone pairing and phone settings
    {"mobile_set", sync_, 44, false},
    {"mobile_set_events", sync_, 44, false},
    {"mobile_set_practice", sync_, 44, false},
    {"mobile_set_practice_reflections", sync_, 44, false},
    {"mobile_set_research", sync_, 44, false},
    {"mobile_set_shadows", sync_, 44, false},
    {"mobile_set_strategy_health", sync_, 44, false},
    {"mobile_set_trade_strategies", sync_, 44, false},
    {"mobile_status", sync_, 44, false},
    {"mobile_accept", async_, 44, false},
    {"mobile_cancel_offer", async_, 44, false},
    {"mobile_pair", async_, 44, false},
    {"mobile_remove", async_, 44, false},

    // 48 AI memory: index, local embeddings and search
    {"memory_status", sync_, 48, false},
    {"memory_search", async_, 48, false},

    // 51 Strategy description: drafts, generation runs and commands
    {"strategy_describe_busy", sync_, 51, false},
    {"strategy_describe_cancel", sync_, 51, false},
    {"strategy_describe_get", sync_, 51, false},
    {"strategy_describe_lineages", sync_, 51, false},
    {"strategy_describe_revisions", sync_, 51, false},
    {"strategy_describe_save_edit", sync_, 51, false},
    {"strategy_describe_explain", async_, 51, false},
    {"strategy_describe_generate", async_, 51, false},
    {"strategy_describe_run", async_, 51, false},

    // 52 Strategy health monitoring
    {"rule_health", sync_, 52, false},
    {"rule_health_alert_seen", sync_, 52, false},
    {"rule_health_alerts", sync_, 52, false},
    {"rule_health_check", sync_, 52, false},
    {"rule_health_drill", sync_, 52, false},
    {"rule_health_settings", sync_, 52, false},
    {"rule_health_settings_save", sync_, 52, false},

    // 53 Own rules, versions, baselines and evidence
    {"rule_baseline_candidates", sync_, 53, false},
    {"rule_baseline_link", sync_, 53, false},
    {"rule_baseline_unlink", sync_, 53, false},
    {"rule_baseline_uses", sync_, 53, false},
    {"rule_delete", sync_, 53, false},
    {"rule_save", sync_, 53, false},
    {"rule_versions", sync_, 53, false},
    {"rules_list", sync_, 53, false},
    {"strategy_copy_inactive", sync_, 53, false},
    {"strategy_evidence_open", sync_, 53, false},
    {"rule_run_now", async_, 53, false},
    {"strategy_evidence_config", async_, 53, false},
    {"strategy_evidence_live", async_, 53, false},
    {"strategy_evidence_refs", async_, 53, false},
    {"strategy_evidence_rule", async_, 53, false},
    {"strategy_evidence_versions", async_, 53, false},

    // 54 Strategy page
    {"strategy_page_key", sync_, 54, false},
    {"strategy_page_described", async_, 54, false},
    {"strategy_page_desk_auto", async_, 54, false},
    {"strategy_page_index", async_, 54, false},
    {"strategy_page_playbook", async_, 54, false},
    {"strategy_page_rule", async_, 54, false},
    {"strategy_page_trend", async_, 54, false},

    // 56 Portfolio runs and live trend portfolio
    {"portfolio_delete", sync_, 56, false},
    {"portfolio_delete_data", sync_, 56, false},
    {"portfolio_get", sync_, 56, false},
    {"portfolio_holdout_reveal", sync_, 56, false},
    {"portfolio_holdout_state", sync_, 56, false},
    {"portfolio_list", sync_, 56, false},
    {"portfolio_rerun", async_, 56, false},
    {"portfolio_run", async_, 56, false},
    {"portfolio_walk_forward", async_, 56, false},

    // 58 Practice commands and phone practice view
    {"practice_lessons", sync_, 58, false},
    {"practice_abandon", async_, 58, false},
    {"practice_advance", async_, 58, false},
    {"practice_complete", async_, 58, false},
    {"practice_create", async_, 58, false},
    {"practice_dataset_check", async_, 58, false},
    {"practice_decide", async_, 58, false},
    {"practice_decisions", async_, 58, false},
    {"practice_delete_all", async_, 58, false},
    {"practice_delete_attempt", async_, 58, false},
    {"practice_delete_spec", async_, 58, false},
    {"practice_delete_unreferenced_datasets", async_, 58, false},
    {"practice_draft_discard", async_, 58, false},
    {"practice_draft_save", async_, 58, false},
    {"practice_history", async_, 58, false},
    {"practice_look", async_, 58, false},
    {"practice_open", async_, 58, false},
    {"practice_pause", async_, 58, false},
    {"practice_reflect", async_, 58, false},
    {"practice_repeat", async_, 58, false},
    {"practice_resume", async_, 58, false},
    {"practice_risk_preview", async_, 58, false},
    {"practice_setup_check", async_, 58, false},
    {"practice_summary", async_, 58, false},
    {"practice_tick", async_, 58, false},

    // 59 Chart replay and trade comparison reports
    {"compare_drill", sync_, 59, false},
    {"compare_export", sync_, 59, false},
    {"compare_export_trades", sync_, 59, false},
    {"compare_report_delete", sync_, 59, false},
    {"compare_report_duplicate", sync_, 59, false},
    {"compare_report_rename", sync_, 59, false},
    {"compare_report_save", sync_, 59, false},
    {"compare_reports", sync_, 59, false},
    {"compare_run", sync_, 59, false},
    {"compare_starters", sync_, 59, false},
    {"replay_close", sync_, 59, false},
    {"replay_delete", sync_, 59, false},
    {"replay_finish", sync_, 59, false},
    {"replay_jump", sync_, 59, false},
    {"replay_sessions", sync_, 59, false},
    {"replay_step", sync_, 59, false},
    {"replay_trade", sync_, 59, false},
    {"replay_defaults", async_, 59, false},
    {"replay_open", async_, 59, false},
    {"replay_start", async_, 59, false},

    // 61 Setup radar commands and monitor
    {"radar_archive", sync_, 61, false},
    {"radar_candidate", sync_, 61, false},
    {"radar_candidate_link_thesis", sync_, 61, false},
    {"radar_candidate_link_trade", sync_, 61, false},
    {"radar_candidate_note", sync_, 61, false},
    {"radar_candidate_set_state", sync_, 61, false},
    {"radar_candidate_theses", sync_, 61, false},
    {"radar_candidate_unlink_thesis", sync_, 61, false},
    {"radar_candidate_unlink_trade", sync_, 61, false},
    {"radar_candidates", sync_, 61, false},
    {"radar_day_candidates", sync_, 61, false},
    {"radar_get", sync_, 61, false},
    {"radar_list", sync_, 61, false},
    {"radar_plan_add", sync_, 61, false},
    {"radar_plan_preview", sync_, 61, false},
    {"radar_revisions", sync_, 61, false},
    {"radar_save", sync_, 61, false},
    {"radar_set_monitoring", sync_, 61, false},
    {"radar_set_notify", sync_, 61, false},
    {"radar_status", sync_, 61, false},
    {"radar_thesis_observations", sync_, 61, false},
    {"radar_validate", sync_, 61, false},
    {"radar_preview", async_, 61, false},
    {"radar_scan_now", async_, 61, false},

    // 62 Stock radar (research scans)
    {"radar_research_get", sync_, 62, false},
    {"radar_research_list", sync_, 62, false},
    {"radar_research_readiness", sync_, 62, false},
    {"radar_research_save", sync_, 62, false},
    {"radar_research_scans", sync_, 62, false},
    {"radar_research_set_monitoring", sync_, 62, false},
    {"radar_research_status", sync_, 62, false},
    {"radar_research_validate", sync_, 62, false},
    {"radar_research_preview", async_, 62, false},
    {"radar_research_scan_now", async_, 62, false},

    // 66 Research briefs, theses and comparison
    {"research_ai_cancel", sync_, 66, false},
    {"research_ai_latest", sync_, 66, false},
    {"research_ai_status", sync_, 66, false},
    {"research_brief", sync_, 66, false},
    {"research_brief_schedule", sync_, 66, false},
    {"research_briefs", sync_, 66, false},
    {"research_changes", sync_, 66, false},
    {"research_chart", sync_, 66, false},
    {"research_indicator_catalog", sync_, 66, false},
    {"research_remove_key", sync_, 66, false},
    {"research_set_brief_schedule", sync_, 66, false},
    {"research_set_financials_source", sync_, 66, false},
    {"research_set_plan", sync_, 66, false},
    {"research_status", sync_, 66, false},
    {"research_thesis", sync_, 66, false},
    {"research_thesis_draft", sync_, 66, false},
    {"research_thesis_save", sync_, 66, false},
    {"research_watch_add", sync_, 66, false},
    {"research_watch_move", sync_, 66, false},
    {"research_watch_remove", sync_, 66, false},
    {"research_watchlist", sync_, 66, false},
    {"research_brief_generate", async_, 66, false},

    // 67 Research commands: page, search, refresh and AI runs
    {"research_ai_analyze", async_, 67, false},
    {"research_changes_explain", async_, 67, false},
    {"research_compare", async_, 67, false},
    {"research_open", async_, 67, false},
    {"research_save_key", async_, 67, false},
    {"research_search", async_, 67, false},
    {"research_select", async_, 67, false},
    {"research_test_key", async_, 67, false},
    {"research_watch_refresh", async_, 67, false},

    // 68 Earnings dates: Finnhub refresh, changes, notices and commands
    {"earnings_agenda", sync_, 68, false},
    {"earnings_badges", sync_, 68, false},
    {"earnings_choose_source", sync_, 68, false},
    {"earnings_for_instrument", sync_, 68, false},
    {"earnings_manual_add", sync_, 68, false},
    {"earnings_manual_edit", sync_, 68, false},
    {"earnings_manual_remove", sync_, 68, false},
    {"earnings_note_use", sync_, 68, false},
    {"earnings_policy_get", sync_, 68, false},
    {"earnings_policy_set", sync_, 68, false},
    {"earnings_remove_key", sync_, 68, false},
    {"earnings_status", sync_, 68, false},
    {"earnings_subscription_get", sync_, 68, false},
    {"earnings_subscription_set", sync_, 68, false},
    {"earnings_check_now", async_, 68, false},
    {"earnings_save_key", async_, 68, false},
    {"earnings_test_key", async_, 68, false},

    // 70 Shadow and deployment commands, strategy lifecycle and phone views
    {"lifecycle_acknowledge", sync_, 70, false},
    {"lifecycle_list", sync_, 70, false},
    {"lifecycle_set_criteria", sync_, 70, false},
    {"lifecycle_start", sync_, 70, false},
    {"lifecycle_status", sync_, 70, false},
    {"lifecycle_transition", sync_, 70, false},
    {"lifecycle_unseen", sync_, 70, false},
    {"shadow_delete", sync_, 70, false},
    {"shadow_get", sync_, 70, false},
    {"shadow_list", sync_, 70, false},
    {"shadow_start_portfolio", sync_, 70, false},
    {"shadow_start_rule", sync_, 70, false},
    {"shadow_stop", sync_, 70, false},
    {"shadow_step_now", async_, 70, false},

    // 71 Backup and restore
    {"backup_find", sync_, 71, false},
    {"backup_open_folder", sync_, 71, false},
    {"backup_restart", sync_, 71, false},
    {"backup_restore_cancel", sync_, 71, false},
    {"backup_restore_seen", sync_, 71, false},
    {"backup_status", sync_, 71, false},
    {"backup_create", async_, 71, false},
    {"backup_inspect", async_, 71, false},
    {"backup_restore_stage", async_, 71, false},

    // 72 Diagnostics, logging and health checks
    {"clear_logs", sync_, 72, false},
    {"health_report", sync_, 72, false},
    {"list_logs", sync_, 72, false},
    {"open_log_folder", sync_, 72, false},
    {"update_record", sync_, 72, false},
    {"diagnostics_report", async_, 72, false},
    {"diagnostics_save", async_, 72, false},

    // 73 Account, support and onboarding
    {"account_status", sync_, 73, false},
    {"support_unread", sync_, 73, false},
    {"account_change_password", async_, 73, false},
    {"account_delete", async_, 73, false},
    {"account_forgot_password", async_, 73, false},
    {"account_login", async_, 73, false},
    {"account_reset_password", async_, 73, false},
    {"account_send_code", async_, 73, false},
    {"account_sign_out", async_, 73, false},
    {"account_signup", async_, 73, false},
    {"account_verify_email", async_, 73, false},
    {"feedback_preview", async_, 73, false},
    {"onboarding_ack_risk", async_, 73, false},
    {"onboarding_choose_path", async_, 73, false},
    {"onboarding_dismiss", async_, 73, false},
    {"onboarding_get", async_, 73, false},
    {"onboarding_resume", async_, 73, false},
    {"onboarding_skip_step", async_, 73, false},
    {"profile_photo", async_, 73, false},
    {"profile_photo_remove", async_, 73, false},
    {"profile_photo_upload", async_, 73, false},
    {"profile_update", async_, 73, false},
    {"readiness_report", async_, 73, false},
    {"send_feedback", async_, 73, false},
    {"support_attachment", async_, 73, false},
    {"support_mark_read", async_, 73, false},
    {"support_rate", async_, 73, false},
    {"support_reply", async_, 73, false},
    {"support_ticket", async_, 73, false},
    {"support_tickets", async_, 73, false},

    // 74 Usage measurement
    {"activation_delete", sync_, 74, false},
    {"activation_export", sync_, 74, false},
    {"activation_set", sync_, 74, false},
    {"activation_set_test", sync_, 74, false},
    {"activation_status", sync_, 74, false},
    {"activation_summary", sync_, 74, false},
    {"activation_summary_folder", sync_, 74, false},

    // 75 Backtest and indicator commands
    {"backtest_delete", sync_, 75, false},
    {"backtest_get", sync_, 75, false},
    {"backtest_package", sync_, 75, false},
    {"backtest_package_delete", sync_, 75, false},
    {"backtest_package_usage", sync_, 75, false},
    {"backtest_presets", sync_, 75, false},
    {"backtest_runs", sync_, 75, false},
    {"backtest_save", sync_, 75, false},
    {"backtest_share", sync_, 75, false},
    {"backtest_trade_picture", sync_, 75, false},
    {"indicator_catalog", sync_, 75, false},
    {"set_agent_indicators", sync_, 75, false},
    {"strategy_describe_capabilities", sync_, 75, false},
    {"backtest_batch", async_, 75, false},
    {"backtest_run", async_, 75, false},
    {"backtest_sweep", async_, 75, false},
    {"indicator_panel", async_, 75, false},

    // 76 Walk-forward commands, reruns and backtest result views
    {"backtest_wf_delete", sync_, 76, false},
    {"backtest_wf_get", sync_, 76, false},
    {"backtest_wf_holdout_state", sync_, 76, false},
    {"backtest_wf_list", sync_, 76, false},
    {"backtest_wf_reveal", sync_, 76, false},
    {"backtest_rerun", async_, 76, false},
    {"backtest_walk_forward", async_, 76, false},
    {"backtest_wf_rerun", async_, 76, false},

    // 77 Trading review and AI track record
    {"list_reviews", sync_, 77, false},
    {"run_review_now", sync_, 77, false},
    {"track_records", sync_, 77, false},
});

// The same rows ordered by name, so a lookup is a binary search over data
// fixed at build time.
constexpr auto kByName = [] {
    std::array<const CommandInfo*, kCatalogue.size()> sorted{};
    for (std::size_t i = 0; i < kCatalogue.size(); ++i) sorted[i] = &kCatalogue[i];
    std::ranges::sort(sorted, {}, &CommandInfo::name);
    return sorted;
}();

constexpr bool is_snake_case(std::string_view name) {
    if (name.empty() || name.front() == '_' || name.back() == '_') return false;
    return std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

constexpr std::size_t count_kind(CommandKind kind) {
    return static_cast<std::size_t>(std::ranges::count(kCatalogue, kind, &CommandInfo::kind));
}

static_assert(kCatalogue.size() == 578);
static_assert(count_kind(sync_) == 407 && count_kind(async_) == 171);
static_assert(std::ranges::count(kCatalogue, true, &CommandInfo::companion) == 18);
static_assert(std::ranges::adjacent_find(kByName, [](auto* a, auto* b) {
                  return a->name == b->name;
              }) == kByName.end(),
              "command names are unique");
static_assert(std::ranges::all_of(kCatalogue, [](const CommandInfo& c) {
                  return is_snake_case(c.name) && c.name.size() >= 8 && c.name.size() <= 37;
              }),
              "command names are lower snake case, 8 to 37 characters");

}  // namespace

std::span<const CommandInfo> command_catalogue() { return kCatalogue; }

const CommandInfo* find_command(std::string_view name) {
    const auto it = std::ranges::lower_bound(kByName, name, {}, &CommandInfo::name);
    if (it == kByName.end() || (*it)->name != name) return nullptr;
    return *it;
}

std::size_t command_index(const CommandInfo& info) {
    return static_cast<std::size_t>(&info - kCatalogue.data());
}

}  // namespace vostrel::app
