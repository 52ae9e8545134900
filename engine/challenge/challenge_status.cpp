#include "engine/challenge/challenge_status.hpp"

#include <algorithm>
#include <cmath>

#include "core/json_schema.hpp"
#include "engine/challenge/challenge_cell.hpp"
#include "engine/challenge/challenge_day.hpp"
#include "engine/challenge/challenge_json.hpp"
#include "engine/challenge/challenge_rules.hpp"
#include "engine/monitor/loss_views.hpp"
#include "engine/risk/engine_limits.hpp"

namespace vostrel::challenge {
namespace {

using Json = nlohmann::ordered_json;
using ::vostrel::json::finite_or_null;
using ::vostrel::json::value_or_null;

std::optional<double> smaller_present(std::optional<double> a, std::optional<double> b) {
    if (a && b) return std::min(*a, *b);
    return a ? a : b;
}

}  // namespace

ChallengeStatus compute_challenge_status(const Challenge& challenge, const StatusInputs& inputs) {
    const ChallengeRules& rules = challenge.rules;
    const ChallengeState& state = challenge.state;
    const std::int64_t now = inputs.now_ms;
    const std::uint32_t reset = reset_minutes(rules);
    const std::optional<ChallengeDay> today = today_challenge_day(challenge, now);
    const RuleFigures figures =
        rule_figures(rules, challenge.start_balance, today ? &*today : nullptr, state.equity, state.equity_high);

    ChallengeStatus out;
    out.id = challenge.id;
    out.name = challenge.name;
    out.account = challenge.account;
    out.phase = challenge.phase;
    out.phases = static_cast<std::uint32_t>(rules.targets_pct.size());
    out.status = state.status;
    out.reason = state.reason;
    out.start_ms = challenge.start_ms;
    out.start_balance = challenge.start_balance;
    out.rules = rules;
    out.day = challenge_trading_day(now, rules.zone, reset);
    out.day_start_ms = challenge_day_start(now, rules.zone, reset);
    out.next_reset_ms = challenge_next_reset(now, rules.zone, reset);
    out.balance = state.balance;
    out.equity = state.equity;
    out.open_pl = state.open_pl;
    if (state.balance) out.profit = *state.balance - challenge.start_balance;
    out.target_pct = phase_target_pct(rules, challenge.phase);
    if (out.target_pct) out.target_money = challenge.start_balance * *out.target_pct / 100.0;
    out.day_start_reference = figures.day_reference;
    out.day_estimated = today && today->estimated;
    out.daily_limit = figures.daily_limit;
    if (state.equity && figures.day_reference) out.daily_loss = std::max(0.0, *figures.day_reference - *state.equity);
    out.daily_floor = figures.daily_floor;
    out.daily_room = figures.daily_room;
    out.overall_limit = figures.overall_limit;
    out.overall_floor = figures.overall_floor;
    if (state.equity && figures.overall_floor && figures.overall_limit) {
        out.overall_drawdown = std::max(0.0, *figures.overall_floor + *figures.overall_limit - *state.equity);
    }
    out.overall_room = figures.overall_room;
    out.equity_high = state.equity_high;
    out.buffer = figures.buffer;
    if (state.equity && inputs.day_start_equity && *inputs.day_start_equity > 0 &&
        inputs.trader_daily_loss_limit_pct > 0) {
        out.user_daily_room =
            *state.equity - *inputs.day_start_equity * (1.0 - inputs.trader_daily_loss_limit_pct / 100.0);
    }
    out.effective_daily_room = smaller_present(out.daily_room, out.user_daily_room);
    const double a = inputs.trader_max_lots;
    const double b = rules.max_lots;
    out.effective_max_lots = a > 0 && b > 0 ? std::min(a, b) : a > 0 ? a : b > 0 ? b : 0.0;
    out.days_elapsed = now > challenge.start_ms ? (now - challenge.start_ms) / 86'400'000 : 0;
    if (rules.max_days > 0) out.days_left = std::max<std::int64_t>(0, rules.max_days - out.days_elapsed);
    out.trading_days = static_cast<std::uint32_t>(
        std::count_if(state.days.begin(), state.days.end(), [](const ChallengeDay& d) { return d.traded; }));
    out.min_trading_days = rules.min_trading_days;
    out.consistency = consistency_check(rules.consistency_pct, state.days, challenge.start_balance,
                                        state.balance.value_or(challenge.start_balance));
    if (state.status == "active") out.pass_missing = challenge_pass_missing(challenge);
    if (state.status == "active" || state.status == "failed") out.blocked = challenge_blocked_reason(challenge, now);
    out.weekend_window = in_weekend_window(rules, now);
    out.weekend_holding = out.weekend_window && rules.no_weekend && state.positions && *state.positions > 0;
    out.auto_flatten_at = figures.auto_flatten;
    return out;
}

std::optional<ChallengeStatus> challenge_status(engine::Engine& engine) {
    const std::optional<Challenge> challenge = challenge_get(engine);
    if (!challenge) return std::nullopt;
    const risk::RiskLimits limits = risk::risk_limits_get(engine);
    StatusInputs inputs;
    inputs.trader_max_lots = limits.max_lots;
    inputs.trader_daily_loss_limit_pct = limits.daily_loss_limit_pct;
    if (auto day = engine::day_tracker_get(engine, engine.loss)) inputs.day_start_equity = day->start_equity;
    inputs.now_ms = engine.engine_clock().unix_ms;
    return compute_challenge_status(*challenge, inputs);
}

nlohmann::ordered_json serialize_challenge_rules(const ChallengeRules& rules) {
    Json out = json::to_tree(rules);
    // Not-finite numbers are written as null, as in the stored documents.
    for (auto& [key, value] : out.items()) {
        if (value.is_number_float() && !std::isfinite(value.get<double>())) value = nullptr;
    }
    for (auto& target : out["targets_pct"]) {
        if (!std::isfinite(target.get<double>())) target = nullptr;
    }
    return out;
}

nlohmann::ordered_json serialize_consistency(const ConsistencyCheck& check) {
    return Json{{"limit_pct", finite_or_null(check.limit_pct)},
                {"best_day", finite_or_null(check.best_day)},
                {"best_day_key", check.best_day_key},
                {"total_profit", finite_or_null(check.total_profit)},
                {"ratio_pct", value_or_null(check.ratio_pct)},
                {"ok", check.ok},
                {"profit_needed", value_or_null(check.profit_needed)}};
}

nlohmann::ordered_json serialize_challenge_status(const ChallengeStatus& s) {
    Json out = Json::object();
    out["id"] = s.id;
    out["name"] = s.name;
    out["account"] = s.account;
    out["phase"] = s.phase;
    out["phases"] = s.phases;
    out["status"] = s.status;
    out["reason"] = s.reason;
    out["start_ms"] = s.start_ms;
    out["start_balance"] = finite_or_null(s.start_balance);
    out["rules"] = serialize_challenge_rules(s.rules);
    out["day"] = s.day;
    out["day_start_ms"] = s.day_start_ms;
    out["next_reset_ms"] = s.next_reset_ms;
    out["balance"] = value_or_null(s.balance);
    out["equity"] = value_or_null(s.equity);
    out["open_pl"] = value_or_null(s.open_pl);
    out["profit"] = value_or_null(s.profit);
    out["target_pct"] = value_or_null(s.target_pct);
    out["target_money"] = value_or_null(s.target_money);
    out["day_start_reference"] = value_or_null(s.day_start_reference);
    out["day_estimated"] = s.day_estimated;
    out["daily_limit"] = value_or_null(s.daily_limit);
    out["daily_loss"] = value_or_null(s.daily_loss);
    out["daily_floor"] = value_or_null(s.daily_floor);
    out["daily_room"] = value_or_null(s.daily_room);
    out["overall_limit"] = value_or_null(s.overall_limit);
    out["overall_floor"] = value_or_null(s.overall_floor);
    out["overall_drawdown"] = value_or_null(s.overall_drawdown);
    out["overall_room"] = value_or_null(s.overall_room);
    out["equity_high"] = value_or_null(s.equity_high);
    out["buffer"] = finite_or_null(s.buffer);
    out["user_daily_room"] = value_or_null(s.user_daily_room);
    out["effective_daily_room"] = value_or_null(s.effective_daily_room);
    out["effective_max_lots"] = finite_or_null(s.effective_max_lots);
    out["trading_days"] = s.trading_days;
    out["min_trading_days"] = s.min_trading_days;
    out["consistency"] = s.consistency ? serialize_consistency(*s.consistency) : Json(nullptr);
    out["days_elapsed"] = s.days_elapsed;
    out["days_left"] = value_or_null(s.days_left);
    out["pass_missing"] = s.pass_missing;
    out["blocked"] = value_or_null(s.blocked);
    out["weekend_window"] = s.weekend_window;
    out["weekend_holding"] = s.weekend_holding;
    out["auto_flatten_at"] = value_or_null(s.auto_flatten_at);
    return out;
}

}  // namespace vostrel::challenge
