#pragma once
// Every key of `app_kv` in use, in one place so that no key is reused for a
// second meaning. Keys are lower case with underscores; a dot follows a
// feature prefix; per-object keys end in "." or ":" followed by the object.
// The owning feature defines each value's form.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vostrel::history::kv_key {

// Trading accounts.
inline constexpr std::string_view active_account = "active_account";        // JSON of the account worked on
inline constexpr std::string_view reporting_account = "reporting_account";  // JSON reporting scope
inline constexpr std::string_view legacy_mapping_dismissed = "legacy_mapping_dismissed";  // marker
inline constexpr std::string_view broker_offset_s = "broker_offset_s";  // seconds ahead of UTC, decimal
// Left by earlier versions; only the schema upgrades read it.
inline constexpr std::string_view performance_account = "performance_account";
// Backup and restore.
inline constexpr std::string_view trade_id_hwm = "trade_id_hwm";
inline constexpr std::string_view records_epoch = "records_epoch";
inline constexpr std::string_view backup_last = "backup.last";
inline constexpr std::string_view backup_restore = "backup.restore";
// Trade management.
inline constexpr std::string_view trade_rules = "trade_rules";
inline constexpr std::string_view manager_kept = "manager_kept";
inline constexpr std::string_view desk_watch_baseline = "desk.watch_baseline";
// News, calendar and flows.
inline constexpr std::string_view calendar_coverage = "calendar_coverage";
// AI memory.
inline constexpr std::string_view memory_last_indexed_ms = "memory.last_indexed_ms";
// Playbooks and the trade journal.
inline constexpr std::string_view playbook_examples_seeded = "playbook_examples_seeded";  // marker
inline constexpr std::string_view journal_since_ms = "journal_since_ms";  // first value kept
// Phone inbox and requests.
inline constexpr std::string_view inbox_events_gen = "inbox.events_gen";
inline constexpr std::string_view inbox_research_gen = "inbox.research_gen";
inline constexpr std::string_view inbox_practice_gen = "inbox.practice_gen";
inline constexpr std::string_view inbox_preview_key = "inbox.preview_key";  // left out of backups
// Stock radar: present while research monitoring is off after a removal.
inline constexpr std::string_view radar_research_stopped = "radar.research.stopped";
// Language-model providers.
inline constexpr std::string_view ai_status = "ai_status";
// Earnings dates.
inline constexpr std::string_view earn_status = "earn.status";
inline constexpr std::string_view earn_presentation = "earn.presentation";
inline constexpr std::string_view earn_due = "earn.due";
inline constexpr std::string_view earn_notice_summary = "earn.notice_summary";
inline constexpr std::string_view earn_retention_ms = "earn.retention_ms";
// Diagnostics, settings and start-up notices.
inline constexpr std::string_view update_status = "update_status";
inline constexpr std::string_view settings_reset = "settings_reset";
inline constexpr std::string_view login_offer_shown = "login_offer_shown";  // marker "1"
inline constexpr std::string_view watchdog_summary_day = "watchdog_summary_day";  // "%Y-%m-%d"
// Phone link and usage measurement.
inline constexpr std::string_view mobile_strategy_reviews_sent = "mobile.strategy_reviews_sent";
inline constexpr std::string_view activation_config = "activation.config";  // left out of backups

// Per-object keys: the prefix followed by the object's name.
inline constexpr std::string_view dq_src_prefix = "dq.src.";                    // source fetch health
inline constexpr std::string_view journal_announce_ready_prefix = "journal.announce_ready.";  // + decimal id
inline constexpr std::string_view readiness_ok_prefix = "readiness_ok.";        // + check name
inline constexpr std::string_view mt_costs_prefix = "mt_costs:";                // + symbol

inline std::string dq_src(std::string_view source) { return std::string(dq_src_prefix).append(source); }
inline std::string journal_announce_ready(std::int64_t id) {
    return std::string(journal_announce_ready_prefix).append(std::to_string(id));
}
inline std::string readiness_ok(std::string_view check) { return std::string(readiness_ok_prefix).append(check); }
inline std::string mt_costs(std::string_view symbol) { return std::string(mt_costs_prefix).append(symbol); }

// All fixed keys and prefixes, for checks that none is used twice.
inline constexpr std::array all_fixed = {
    active_account, reporting_account, legacy_mapping_dismissed, broker_offset_s, performance_account,
    trade_id_hwm, records_epoch, backup_last, backup_restore, trade_rules, manager_kept,
    desk_watch_baseline, calendar_coverage, memory_last_indexed_ms, playbook_examples_seeded,
    journal_since_ms, inbox_events_gen, inbox_research_gen, inbox_practice_gen, inbox_preview_key,
    radar_research_stopped, ai_status, earn_status, earn_presentation, earn_due, earn_notice_summary,
    earn_retention_ms, update_status, settings_reset, login_offer_shown, watchdog_summary_day,
    mobile_strategy_reviews_sent, activation_config,
};
inline constexpr std::array all_prefixes = {
    dq_src_prefix, journal_announce_ready_prefix, readiness_ok_prefix, mt_costs_prefix,
};

}  // namespace vostrel::history::kv_key
