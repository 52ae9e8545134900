#include "agents/settings/desk_settings.hpp"

#include <algorithm>

#include "agents/settings/section_rules.hpp"

namespace vostrel::settings {

DeskSettings desk_settings_default() { return DeskSettings{}; }

DeskSettings desk_settings_missing_keys() {
    DeskSettings desk;
    desk.ev_basis_applied = false;
    return desk;
}

bool apply_ev_basis(DeskSettings& desk) {
    if (desk.ev_basis_applied) return false;
    desk.ev_basis_applied = true;
    if (desk.auto_confidence_basis == "ev" || desk.auto_confidence_basis == "label") {
        desk.auto_confidence_basis = "ev";
        desk.ev_basis_note = true;
    }
    return true;
}

namespace {

bool is_one_of(std::string_view word, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The range checks in the order the page reports them.
Result<void> check_ranges(const DeskSettings& d, bool terms_accepted) {
    if (d.auto_execute && !terms_accepted) {
        return fail("Accept the Terms of Use and Risk Disclosure first (shown when the app starts; also under Help).");
    }
    if (d.scan_minutes < 15 || d.scan_minutes > 1440) return fail("scan interval must be 15-1440 minutes");
    if (!is_one_of(d.trader, {"lead", "rules", "both"})) return fail("who trades is lead, rules or both");
    if (d.max_quiet_hours > 48) return fail("the quiet limit must be 0-48 hours");
    if (!within(d.auto_max_risk_pct, 0.0, 5.0) || d.auto_max_risk_pct <= 0.0) {
        return fail("auto risk cap must be between 0 and 5%");
    }
    if (!within(d.auto_max_spread_pct, 0.0, 100.0)) return fail("the spread limit must be 0-100% of the stop");
    if (!within(d.auto_min_reward_risk, 0.0, 10.0)) return fail("the reward-to-risk minimum must be 0-10");
    if (!within(d.manage_breakeven_r, 0.0, 10.0) || !within(d.manage_trail_start_r, 0.0, 20.0) ||
        !within(d.manage_trail_atr, 0.0, 20.0)) {
        return fail("trade manager levels must be 0-10 R (breakeven), 0-20 R (trailing start) and 0-20 ATRs");
    }
    if (d.auto_event_buffer_minutes > 240) return fail("the release buffer must be 0-240 minutes");
    if (d.auto_calendar_max_age_hours > 72) return fail("the calendar age limit must be 0-72 hours");
    if (!within(d.auto_max_drift_pct, 0.0, 200.0) || !within(d.auto_max_slippage_pct, 0.0, 200.0)) {
        return fail("the price-move and slippage limits must be 0-200% of the stop");
    }
    if (!within(d.auto_max_portfolio_risk_pct, 0.0, 50.0)) return fail("the open-risk cap must be 0-50% of equity");
    if (d.auto_min_quality > 100) return fail("the minimum signal quality must be 0-100");
    if (d.auto_max_currency_positions > 20 || d.auto_cooloff_losses > 20 || d.auto_cooloff_minutes > 1440) {
        return fail("the per-currency cap and the cool-off must be 0-20 positions, 0-20 losses and 0-1440 minutes");
    }
    if (!is_one_of(d.auto_min_confidence, {"low", "medium", "high"})) {
        return fail("confidence must be low, medium or high");
    }
    if (!within(d.auto_max_currency_risk_pct, 0.0, 50.0)) {
        return fail("the per-currency risk cap must be 0-50% of equity");
    }
    if (d.repeat_window_hours > 72) return fail("the repeat window must be 0-72 hours");
    if (d.max_ideas_per_day > 50) return fail("the daily idea cap must be 0-50");
    if (!within(d.max_cost_pct_r, 0.0, 100.0)) return fail("the cost cap must be 0-100% of the stop");
    if (d.auto_measured_min_sample < 1 || d.auto_measured_min_sample > 1000) {
        return fail("the measured filter needs a minimum sample of 1-1000 ideas");
    }
    if (!within(d.auto_measured_min_avg_r, -5.0, 5.0)) return fail("the measured filter's floor must be -5 to +5 R");
    if (d.auto_measured_days < 7 || d.auto_measured_days > 3650) {
        return fail("the measured filter looks back 7-3650 days");
    }
    if (!is_one_of(d.auto_confidence_basis, {"ev", "label", "quality", "measured"})) {
        return fail(
            "the confidence step is based on the expected value, the label, the quality grade or the measured record");
    }
    if (!within(d.auto_min_stop_atr, 0.0, 10.0)) return fail("the stop minimum must be 0-10 hourly ATRs");
    if (!within(d.auto_target_reach_atr, 0.0, 20.0)) return fail("the target reach must be 0-20 daily ATRs");
    if (!within(d.auto_min_ev_r, 0.0, 2.0)) return fail("the expected value floor must be 0 to +2 R");
    return {};
}

}  // namespace

Result<DeskSettings> validate_desk_settings(DeskSettings desk, bool terms_accepted) {
    if (auto ok = check_ranges(desk, terms_accepted); !ok) return std::unexpected(std::move(ok.error()));
    desk.auto_skip_symbols = normalize_symbol_lists(desk.auto_skip_symbols);
    const bool too_long = std::any_of(desk.auto_skip_symbols.begin(), desk.auto_skip_symbols.end(),
                                      [](const std::string& symbol) { return symbol.size() > 40; });
    if (desk.auto_skip_symbols.size() > 100 || too_long) return fail("the skip list holds at most 100 symbols");
    return desk;
}

Trader trader_mode(std::string_view word) {
    if (word == "rules") return Trader::rules;
    if (word == "both") return Trader::both;
    return Trader::lead;
}

int confidence_rank(std::string_view word) {
    if (word == "high") return 2;
    if (word == "medium") return 1;
    return 0;
}

}  // namespace vostrel::settings
