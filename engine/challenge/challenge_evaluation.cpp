#include "engine/challenge/challenge_evaluation.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/number_text.hpp"
#include "engine/challenge/challenge_day.hpp"
#include "engine/challenge/challenge_rules.hpp"

namespace vostrel::challenge {
namespace {

constexpr double kLimitTolerance = 1e-9;
constexpr double kMoneyTolerance = 0.005;
constexpr std::int64_t kDayMs = 86'400'000;

std::size_t traded_days(const std::vector<ChallengeDay>& days) {
    return static_cast<std::size_t>(std::count_if(days.begin(), days.end(), [](const auto& d) { return d.traded; }));
}

bool time_limit_passed(const Challenge& challenge, std::int64_t now) {
    const auto max_days = challenge.rules.max_days;
    return max_days > 0 && now >= challenge.start_ms + static_cast<std::int64_t>(max_days) * kDayMs;
}

ChallengeDay new_day(std::string key, std::int64_t now, std::int64_t day_start,
                     const AccountReading& reading, std::optional<double> valid_balance,
                     std::optional<double> previous_balance, std::optional<double> previous_equity,
                     std::int64_t previous_last_ms) {
    ChallengeDay day;
    day.day = std::move(key);
    const double balance = valid_balance ? *valid_balance : previous_balance ? *previous_balance : reading.equity;
    day.estimated = previous_last_ms > 0 && previous_last_ms < day_start && day_start - previous_last_ms < kDayMs &&
                    now - day_start > 300'000;
    day.start_balance = balance;
    day.start_equity = reading.equity;
    if (day.estimated) {
        if (previous_balance) day.start_balance = std::max(balance, *previous_balance);
        if (previous_equity) day.start_equity = std::max(reading.equity, *previous_equity);
    }
    day.balance = balance;
    day.traded = false;
    if (reading.positions) {
        day.start_flat = *reading.positions == 0;
    } else if (reading.open_pl) {
        day.start_flat = std::abs(*reading.open_pl) < kLimitTolerance;
    }
    return day;
}

bool day_now_traded(const ChallengeDay& day, const AccountReading& reading) {
    const bool balance_moved = std::abs(day.balance - day.start_balance) > kMoneyTolerance;
    const bool has_positions = reading.positions && *reading.positions > 0;
    if (day.start_flat && has_positions) return true;
    if (day.start_flat && reading.open_pl) return balance_moved || std::abs(*reading.open_pl) > kLimitTolerance;
    return balance_moved;
}

// The failure sentence of the loss and time rules, the first that applies.
std::optional<std::string> failure_reason(const Challenge& challenge, std::int64_t now, double equity) {
    const ChallengeRules& rules = challenge.rules;
    const std::optional<ChallengeDay> today = today_challenge_day(challenge, now);
    const RuleFigures figures = rule_figures(rules, challenge.start_balance, today ? &*today : nullptr, equity,
                                             challenge.state.equity_high);
    if (rules.daily_loss_pct > 0 && figures.daily_floor && equity <= *figures.daily_floor + kLimitTolerance) {
        return fmt::format("daily loss limit: equity {:.2f} reached the day's floor {:.2f} ({}% from {:.2f})", equity,
                           *figures.daily_floor, decimal_sentence_text(rules.daily_loss_pct),
                           figures.day_reference.value_or(0.0));
    }
    if (rules.max_loss_pct > 0 && figures.overall_floor && equity <= *figures.overall_floor + kLimitTolerance) {
        return fmt::format("maximum loss: equity {:.2f} reached the floor {:.2f} ({}% {})", equity,
                           *figures.overall_floor, decimal_sentence_text(rules.max_loss_pct),
                           rules.drawdown == DrawdownMode::Trailing ? "trailing the equity high"
                                                                    : "below the starting balance");
    }
    if (time_limit_passed(challenge, now) && phase_target_pct(rules, challenge.phase)) {
        return fmt::format("time limit: {} days passed without reaching the target", rules.max_days);
    }
    return std::nullopt;
}

}  // namespace

std::optional<ConsistencyCheck> consistency_check(double percent, const std::vector<ChallengeDay>& days,
                                                  double start_balance, double balance) {
    if (!(percent > 0)) return std::nullopt;
    ConsistencyCheck check;
    check.limit_pct = percent;
    for (const ChallengeDay& day : days) {
        const double profit = day.balance - day.start_balance;
        if (profit > check.best_day) {
            check.best_day = profit;
            check.best_day_key = day.day;
        }
    }
    check.total_profit = balance - start_balance;
    if (check.total_profit > 0) {
        check.ratio_pct = check.best_day / check.total_profit * 100.0;
        check.ok = *check.ratio_pct <= percent + kLimitTolerance;
    }
    if (check.best_day > 0) check.profit_needed = check.best_day / (percent / 100.0);
    return check;
}

std::vector<std::string> challenge_pass_missing(const Challenge& challenge) {
    std::vector<std::string> missing;
    const auto target = phase_target_pct(challenge.rules, challenge.phase);
    if (!target) return missing;
    const ChallengeState& state = challenge.state;
    const double level = challenge.start_balance * (1.0 + *target / 100.0);
    if (state.balance.value_or(0.0) < level - kLimitTolerance || state.equity.value_or(0.0) < level - kLimitTolerance) {
        missing.push_back(fmt::format("profit target: balance and equity at {:.2f} or more", level));
    }
    const std::size_t traded = traded_days(state.days);
    if (traded < challenge.rules.min_trading_days) {
        missing.push_back(fmt::format("{} more trading day(s)", challenge.rules.min_trading_days - traded));
    }
    const auto consistency = consistency_check(challenge.rules.consistency_pct, state.days, challenge.start_balance,
                                               state.balance.value_or(0.0));
    if (consistency && !consistency->ok) {
        missing.push_back(fmt::format("consistency: best day {:.2f} is {:.0f}% of the profit (limit {}%)",
                                      consistency->best_day, std::round(consistency->ratio_pct.value_or(0.0)),
                                      decimal_sentence_text(consistency->limit_pct)));
    }
    return missing;
}

std::optional<std::string> challenge_blocked_reason(const Challenge& challenge, std::int64_t unix_ms) {
    const ChallengeState& state = challenge.state;
    if (state.status == "failed") return "challenge failed: " + state.reason;
    if (!state.equity) return std::nullopt;
    const std::optional<ChallengeDay> today = today_challenge_day(challenge, unix_ms);
    const RuleFigures figures =
        rule_figures(challenge.rules, challenge.start_balance, today ? &*today : nullptr, state.equity, state.equity_high);
    if (figures.daily_room && figures.buffer >= *figures.daily_room) {
        return "challenge: no room left today before the daily loss limit (safety buffer included)";
    }
    if (figures.overall_room && figures.buffer >= *figures.overall_room) {
        return "challenge: no room left before the maximum loss (safety buffer included)";
    }
    return std::nullopt;
}

ChallengeEvaluation evaluate_challenge(Challenge& challenge, std::int64_t unix_ms, const AccountReading& reading) {
    ChallengeEvaluation result;
    const double equity = reading.equity;
    if (!(std::isfinite(equity) && equity > 0)) return result;
    ChallengeState& state = challenge.state;
    const ChallengeRules& rules = challenge.rules;
    const std::uint32_t reset = reset_minutes(rules);
    const std::string today_key = challenge_trading_day(unix_ms, rules.zone, reset);
    const std::optional<double> previous_balance = state.balance;
    const std::optional<double> previous_equity = state.equity;
    const std::int64_t previous_last_ms = state.last_ms;

    std::optional<double> valid_balance;
    if (reading.balance && std::isfinite(*reading.balance) && *reading.balance > 0) valid_balance = reading.balance;
    state.equity = equity;
    if (valid_balance) state.balance = valid_balance;
    if (reading.open_pl) state.open_pl = reading.open_pl;
    if (reading.positions) state.positions = reading.positions;
    state.last_ms = unix_ms;
    if (state.status != "active") return result;

    if (state.days.empty() || state.days.back().day != today_key) {
        const std::int64_t day_start = challenge_day_start(unix_ms, rules.zone, reset);
        state.days.push_back(new_day(today_key, unix_ms, day_start, reading, valid_balance, previous_balance,
                                     previous_equity, previous_last_ms));
        result.changed = true;
    }
    ChallengeDay& today = state.days.back();
    if (valid_balance && std::abs(*valid_balance - today.balance) > kMoneyTolerance) {
        today.balance = *valid_balance;
        result.changed = true;
    }
    if (!today.traded && day_now_traded(today, reading)) {
        today.traded = true;
        result.changed = true;
    }
    if (!state.equity_high || equity > *state.equity_high + kMoneyTolerance) {
        state.equity_high = equity;
        result.changed = true;
    }

    const std::string label = fmt::format("Challenge {} phase {}", challenge.name, challenge.phase);
    if (auto reason = failure_reason(challenge, unix_ms, equity)) {
        state.status = "failed";
        state.reason = *reason;
        state.ended_ms = unix_ms;
        result.events.emplace_back(
            "CHALLENGE_FAILED",
            fmt::format("{} failed: {}. New orders on this account are blocked until you end the challenge.", label,
                        *reason));
        result.changed = true;
    } else if (phase_target_pct(rules, challenge.phase) && challenge_pass_missing(challenge).empty()) {
        state.status = "passed";
        state.reason = "profit target reached with the minimum trading days and the other rules met";
        state.ended_ms = unix_ms;
        result.events.emplace_back(
            "CHALLENGE_PASSED",
            fmt::format("{} passed. Check the result with your firm before starting the next phase.", label));
        result.changed = true;
    }
    return result;
}

}  // namespace vostrel::challenge
