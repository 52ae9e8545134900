#pragma once
// The "prefs" section: how the program behaves as a desktop application
// (closing to the background, starting at sign-in, starting hidden), which
// of its own background jobs run, and the auto-mode watchdog. A watchdog
// threshold of 0 turns that warning off.

#include <cstdint>
#include <string_view>
#include <tuple>

#include "core/json_schema.hpp"
#include "core/result.hpp"

namespace vostrel::settings {

struct AppPrefs {
    bool run_in_background = true;
    bool launch_at_login = false;
    bool start_hidden = true;  // only when started at sign-in with run_in_background on
    bool background_notice_shown = false;  // set once, by the program, never by the page
    bool trade_alerts = true;
    bool market_flows = true;
    bool paper_book = true;
    bool journal_notes_in_review = true;
    bool watchdog = true;
    std::uint32_t watchdog_no_eval_hours = 3;
    std::uint32_t watchdog_lead_failures = 3;
    std::uint32_t watchdog_mt_offline_minutes = 15;
    bool watchdog_daily_summary = true;
    friend bool operator==(const AppPrefs&, const AppPrefs&) = default;
};

// The bounds of a page save (the file may hold larger values, used as they are).
Result<void> validate_app_prefs(const AppPrefs& prefs);

// What a page save stores: the received section with the stored
// background_notice_shown, so the one-time notice is never shown again.
AppPrefs app_prefs_to_store(const AppPrefs& stored, AppPrefs received);

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::AppPrefs> {
    using P = settings::AppPrefs;
    static constexpr std::string_view name = "AppPrefs";
    static constexpr auto fields = std::tuple{
        field("run_in_background", &P::run_in_background),
        field("launch_at_login", &P::launch_at_login),
        field("start_hidden", &P::start_hidden),
        field("background_notice_shown", &P::background_notice_shown),
        field("trade_alerts", &P::trade_alerts),
        field("market_flows", &P::market_flows),
        field("paper_book", &P::paper_book),
        field("journal_notes_in_review", &P::journal_notes_in_review),
        field("watchdog", &P::watchdog),
        field("watchdog_no_eval_hours", &P::watchdog_no_eval_hours),
        field("watchdog_lead_failures", &P::watchdog_lead_failures),
        field("watchdog_mt_offline_minutes", &P::watchdog_mt_offline_minutes),
        field("watchdog_daily_summary", &P::watchdog_daily_summary),
    };
};

}  // namespace vostrel::json
