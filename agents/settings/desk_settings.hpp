#pragma once
// The AI desk: when the lead scans, who trades, the desk chat, auto mode's
// switch and every limit its ideas must pass, the trade manager, and the
// markers of the one-time switch of auto mode's confidence basis to
// expected value.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json_schema.hpp"
#include "core/result.hpp"

namespace vostrel::settings {

struct DeskSettings {
    bool scan_enabled = false;
    std::uint32_t scan_minutes = 60;
    bool auto_execute = false;
    std::string auto_min_confidence = "high";
    double auto_max_risk_pct = 0.5;
    std::int64_t magic = 20261105;
    bool scan_on_change = true;
    std::uint32_t max_quiet_hours = 4;
    bool auto_require_technicals = true;
    double auto_max_spread_pct = 20.0;
    double auto_min_reward_risk = 1.0;
    std::uint32_t auto_event_buffer_minutes = 30;
    std::uint32_t auto_calendar_max_age_hours = 12;
    double auto_max_drift_pct = 25.0;
    double auto_max_slippage_pct = 25.0;
    bool manage_enabled = false;
    bool manage_only_desk = true;
    double manage_breakeven_r = 1.0;
    double manage_trail_start_r = 1.5;
    double manage_trail_atr = 2.0;
    double auto_max_portfolio_risk_pct = 3.0;
    std::uint32_t auto_max_currency_positions = 2;
    std::uint32_t auto_cooloff_losses = 3;
    std::uint32_t auto_cooloff_minutes = 120;
    bool quick_answers = true;
    bool comment_on_code_ideas = true;
    std::uint32_t auto_min_quality = 60;
    std::uint32_t max_ideas_per_day = 3;
    bool require_rule = true;
    double max_cost_pct_r = 25.0;
    std::string trader = "lead";
    bool auto_measured_filter = false;
    std::uint32_t auto_measured_min_sample = 10;
    double auto_measured_min_avg_r = 0.0;
    std::uint32_t auto_measured_days = 90;
    std::string auto_confidence_basis = "ev";
    std::uint32_t repeat_window_hours = 12;
    bool skip_unchanged_scans = true;
    double auto_max_currency_risk_pct = 3.0;
    std::vector<std::string> auto_skip_symbols;
    double auto_min_stop_atr = 1.0;
    bool auto_stop_beyond_swing = true;
    double auto_target_reach_atr = 2.0;
    double auto_min_ev_r = 0.0;
    bool ev_basis_applied = true;
    bool ev_basis_note = false;
    friend bool operator==(const DeskSettings&, const DeskSettings&) = default;
};

// The section of a new document: the defaults, the basis switch already applied.
DeskSettings desk_settings_default();

// What a stored "desk" value lacks is taken from here: the defaults, except
// that a value written before the basis switch existed has not had it yet.
DeskSettings desk_settings_missing_keys();

// The one-time switch of auto mode's confidence basis to expected value.
// Does nothing and gives false once applied; otherwise marks it applied,
// turns "ev" or "label" into "ev" with the note set, and gives true.
bool apply_ev_basis(DeskSettings& desk);

// The checks of a page save, first failure wins, with the skip list then
// trimmed, upper-cased, sorted and freed of empty and repeated entries.
// Gives the section to store.
Result<DeskSettings> validate_desk_settings(DeskSettings desk, bool terms_accepted);

enum class Trader { lead, rules, both };
// "rules" and "both" as said; any other word acts as "lead".
Trader trader_mode(std::string_view word);

// Auto mode's ranking of confidence words: "high" 2, "medium" 1, any other 0.
int confidence_rank(std::string_view word);

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::DeskSettings> {
    using D = settings::DeskSettings;
    static constexpr std::string_view name = "DeskSettings";
    static settings::DeskSettings defaults() { return settings::desk_settings_missing_keys(); }
    static constexpr auto fields = std::tuple{
        field("scan_enabled", &D::scan_enabled),
        field("scan_minutes", &D::scan_minutes),
        field("auto_execute", &D::auto_execute),
        field("auto_min_confidence", &D::auto_min_confidence),
        field("auto_max_risk_pct", &D::auto_max_risk_pct),
        field("magic", &D::magic),
        field("scan_on_change", &D::scan_on_change),
        field("max_quiet_hours", &D::max_quiet_hours),
        field("auto_require_technicals", &D::auto_require_technicals),
        field("auto_max_spread_pct", &D::auto_max_spread_pct),
        field("auto_min_reward_risk", &D::auto_min_reward_risk),
        field("auto_event_buffer_minutes", &D::auto_event_buffer_minutes),
        field("auto_calendar_max_age_hours", &D::auto_calendar_max_age_hours),
        field("auto_max_drift_pct", &D::auto_max_drift_pct),
        field("auto_max_slippage_pct", &D::auto_max_slippage_pct),
        field("manage_enabled", &D::manage_enabled),
        field("manage_only_desk", &D::manage_only_desk),
        field("manage_breakeven_r", &D::manage_breakeven_r),
        field("manage_trail_start_r", &D::manage_trail_start_r),
        field("manage_trail_atr", &D::manage_trail_atr),
        field("auto_max_portfolio_risk_pct", &D::auto_max_portfolio_risk_pct),
        field("auto_max_currency_positions", &D::auto_max_currency_positions),
        field("auto_cooloff_losses", &D::auto_cooloff_losses),
        field("auto_cooloff_minutes", &D::auto_cooloff_minutes),
        field("quick_answers", &D::quick_answers),
        field("comment_on_code_ideas", &D::comment_on_code_ideas),
        field("auto_min_quality", &D::auto_min_quality),
        field("max_ideas_per_day", &D::max_ideas_per_day),
        field("require_rule", &D::require_rule),
        field("max_cost_pct_r", &D::max_cost_pct_r),
        field("trader", &D::trader),
        field("auto_measured_filter", &D::auto_measured_filter),
        field("auto_measured_min_sample", &D::auto_measured_min_sample),
        field("auto_measured_min_avg_r", &D::auto_measured_min_avg_r),
        field("auto_measured_days", &D::auto_measured_days),
        field("auto_confidence_basis", &D::auto_confidence_basis),
        field("repeat_window_hours", &D::repeat_window_hours),
        field("skip_unchanged_scans", &D::skip_unchanged_scans),
        field("auto_max_currency_risk_pct", &D::auto_max_currency_risk_pct),
        field("auto_skip_symbols", &D::auto_skip_symbols),
        field("auto_min_stop_atr", &D::auto_min_stop_atr),
        field("auto_stop_beyond_swing", &D::auto_stop_beyond_swing),
        field("auto_target_reach_atr", &D::auto_target_reach_atr),
        field("auto_min_ev_r", &D::auto_min_ev_r),
        field("ev_basis_applied", &D::ev_basis_applied),
        field("ev_basis_note", &D::ev_basis_note),
    };
};

}  // namespace vostrel::json
