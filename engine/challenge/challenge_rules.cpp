#include "engine/challenge/challenge_rules.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <tuple>
#include <utility>

#include "core/number_text.hpp"
#include "engine/challenge/zone_clock.hpp"

namespace vostrel::challenge {
namespace {

ChallengePreset preset(std::string id, std::string label, std::string summary, std::vector<double> targets,
                       double daily, double max_loss, DrawdownMode drawdown, std::uint32_t min_days,
                       double consistency, bool no_weekend) {
    ChallengeRules rules;
    rules.preset = id;
    rules.targets_pct = std::move(targets);
    rules.daily_loss_pct = daily;
    rules.max_loss_pct = max_loss;
    rules.drawdown = drawdown;
    rules.min_trading_days = min_days;
    rules.consistency_pct = consistency;
    rules.no_weekend = no_weekend;
    return ChallengePreset{std::move(rules), std::move(id), std::move(label), std::move(summary)};
}

bool finite_in(double value, double low, double high) { return std::isfinite(value) && value >= low && value <= high; }

std::optional<std::string> percent_in_range(std::string_view label, double value, double max) {
    if (finite_in(value, 0.0, max)) return std::nullopt;
    return std::string(label) + " must be 0-" + decimal_sentence_text(max) + "%";
}

template <class E, std::size_t N>
std::optional<E> enum_from(const std::array<std::string_view, N>& names, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (names[i] == text) return static_cast<E>(i);
    }
    return std::nullopt;
}

constexpr std::array<std::string_view, 3> kBasisNames{"balance", "equity", "higher"};
constexpr std::array<std::string_view, 2> kDrawdownNames{"static", "trailing"};
constexpr std::array<std::string_view, 6> kZoneNames{"new_york",       "server_time",    "london",
                                                     "central_europe", "eastern_europe", "utc"};

}  // namespace

std::vector<ChallengePreset> builtin_challenge_presets() {
    return {
        preset("two_step", "2-step evaluation",
               "Phase 1 +10%, phase 2 +5%; 5% daily loss, 10% static maximum loss; 4 trading days per phase.",
               {10.0, 5.0}, 5.0, 10.0, DrawdownMode::Static, 4, 0.0, false),
        preset("one_step", "1-step evaluation",
               "One phase +10%; 4% daily loss, 6% maximum loss trailing the equity high until it reaches the "
               "start; 3 trading days.",
               {10.0}, 4.0, 6.0, DrawdownMode::Trailing, 3, 0.0, false),
        preset("instant", "Instant funding",
               "No target; 3% daily loss, 6% trailing maximum loss, best day at most 20% of the total profit, no "
               "weekend holding.",
               {}, 3.0, 6.0, DrawdownMode::Trailing, 5, 20.0, true),
        preset("custom", "Custom",
               "Start from a 10% target, 5% daily and 10% maximum loss, and set every rule yourself.", {10.0}, 5.0,
               10.0, DrawdownMode::Static, 0, 0.0, false),
    };
}

ChallengeRules default_challenge_rules() { return builtin_challenge_presets().front().rules; }

ChallengeState default_challenge_state() { return ChallengeState{}; }

std::optional<std::string> validate_challenge_rules(const ChallengeRules& rules) {
    if (rules.targets_pct.size() > 3) return "at most 3 phases";
    for (std::size_t i = 0; i < rules.targets_pct.size(); ++i) {
        const double target = rules.targets_pct[i];
        if (!(std::isfinite(target) && target > 0 && target <= 100)) {
            return "phase " + std::to_string(i + 1) + " target must be above 0 and at most 100%";
        }
    }
    const std::array<std::tuple<std::string_view, double, double>, 5> ranges{{
        {"daily loss", rules.daily_loss_pct, 50.0},
        {"maximum loss", rules.max_loss_pct, 50.0},
        {"consistency", rules.consistency_pct, 100.0},
        {"safety buffer", rules.buffer_pct, 10.0},
        {"auto-flatten", rules.auto_flatten_pct, 100.0},
    }};
    for (const auto& [label, value, max] : ranges) {
        if (auto sentence = percent_in_range(label, value, max)) return sentence;
    }
    if (rules.auto_flatten_pct > 0 && rules.auto_flatten_pct < 10) {
        return "auto-flatten below 10% of the daily limit would close trades on ordinary noise";
    }
    if (rules.auto_flatten_pct > 0 && rules.daily_loss_pct == 0) return "auto-flatten needs a daily loss limit";
    if (rules.reset_hour > 23 || rules.reset_minute > 59) return "reset time must be 00:00-23:59";
    if (rules.weekend_cutoff_hour > 23) return "the Friday cut-off must be 0-23";
    if (rules.news_minutes > 240) return "the news window must be 240 minutes or less";
    if (rules.max_days > 365 || rules.min_trading_days > 365) return "days must be 365 or less";
    if (!(std::isfinite(rules.max_lots) && rules.max_lots >= 0)) return "max lots must be a number >= 0";
    return std::nullopt;
}

std::uint32_t reset_minutes(const ChallengeRules& rules) { return rules.reset_hour * 60 + rules.reset_minute; }

bool in_weekend_window(const ChallengeRules& rules, std::int64_t unix_ms) {
    const LocalTime local = local_time_in(rules.zone, unix_ms);
    const auto day = local.weekday.c_encoding();  // 0 = Sunday
    const std::int64_t minute_of_day = local.ms_of_day / 60'000;
    if (day >= 1 && day <= 4) return false;
    if (day == 5) return minute_of_day / 60 >= rules.weekend_cutoff_hour;
    if (day == 6) return true;
    const std::uint32_t reset = reset_minutes(rules);
    return reset < 720 || minute_of_day < reset;
}

std::optional<double> phase_target_pct(const ChallengeRules& rules, std::uint32_t phase) {
    const std::size_t index = phase == 0 ? 0 : phase - 1;
    if (index >= rules.targets_pct.size()) return std::nullopt;
    return rules.targets_pct[index];
}

RuleFigures rule_figures(const ChallengeRules& rules, double start_balance, const ChallengeDay* today,
                         std::optional<double> equity, std::optional<double> equity_high) {
    RuleFigures out;
    if (today) {
        switch (rules.daily_basis) {
            case DailyBasis::Balance: out.day_reference = today->start_balance; break;
            case DailyBasis::Equity: out.day_reference = today->start_equity; break;
            case DailyBasis::Higher: out.day_reference = std::max(today->start_balance, today->start_equity); break;
        }
    }
    if (rules.daily_loss_pct > 0 && out.day_reference) {
        const double base = rules.daily_of_day_start ? *out.day_reference : start_balance;
        out.daily_limit = rules.daily_loss_pct * base / 100.0;
        out.daily_floor = *out.day_reference - *out.daily_limit;
        if (equity) out.daily_room = *equity - *out.daily_floor;
    }
    if (rules.max_loss_pct > 0) {
        out.overall_limit = start_balance * rules.max_loss_pct / 100.0;
        if (rules.drawdown == DrawdownMode::Static) {
            out.overall_floor = start_balance - *out.overall_limit;
        } else {
            const double peak = equity_high ? std::max(*equity_high, start_balance) : start_balance;
            double floor = peak - *out.overall_limit;
            if (rules.trail_locks_at_start) floor = std::min(floor, start_balance);
            out.overall_floor = floor;
        }
        if (equity) out.overall_room = *equity - *out.overall_floor;
    }
    out.buffer = start_balance * std::max(rules.buffer_pct, 0.0) / 100.0;
    if (rules.auto_flatten_pct > 0 && out.daily_limit) out.auto_flatten = *out.daily_limit * rules.auto_flatten_pct / 100.0;
    return out;
}

std::string_view daily_basis_name(DailyBasis basis) { return kBasisNames.at(static_cast<std::size_t>(basis)); }
std::string_view drawdown_name(DrawdownMode mode) { return kDrawdownNames.at(static_cast<std::size_t>(mode)); }
std::string_view zone_name(ChallengeZone zone) { return kZoneNames.at(static_cast<std::size_t>(zone)); }
std::optional<DailyBasis> daily_basis_from(std::string_view text) { return enum_from<DailyBasis>(kBasisNames, text); }
std::optional<DrawdownMode> drawdown_from(std::string_view text) { return enum_from<DrawdownMode>(kDrawdownNames, text); }
std::optional<ChallengeZone> zone_from(std::string_view text) { return enum_from<ChallengeZone>(kZoneNames, text); }

}  // namespace vostrel::challenge
