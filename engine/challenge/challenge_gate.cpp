#include "engine/challenge/challenge_gate.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "core/number_text.hpp"
#include "engine/challenge/challenge_cell.hpp"
#include "engine/challenge/challenge_day.hpp"
#include "engine/challenge/challenge_rules.hpp"
#include "engine/risk/blackout.hpp"
#include "engine/risk/order_sizing.hpp"

namespace vostrel::challenge {
namespace {

constexpr double kTolerance = 0.000000001;

risk::Refusal refuse(std::string_view code, std::string sentence) { return risk::make_refusal(code, sentence); }

std::optional<risk::Refusal> snapshot_rules(const Challenge& challenge, const bridge::request::Order& order,
                                            const bridge::TerminalSnapshot& snapshot, const ChallengeDay* today,
                                            double buffer) {
    const ChallengeRules& rules = challenge.rules;
    const auto count = std::count_if(snapshot.positions.begin(), snapshot.positions.end(),
                                     [](const bridge::SnapshotRow& row) { return row.type == "BUY" || row.type == "SELL"; });
    if (rules.max_positions > 0 && count >= static_cast<std::int64_t>(rules.max_positions)) {
        return refuse("CHALLENGE_MAX_POSITIONS",
                      fmt::format("{} positions open (challenge limit {})", count, rules.max_positions));
    }
    const RuleFigures figures =
        rule_figures(rules, challenge.start_balance, today, snapshot.equity, challenge.state.equity_high);
    std::optional<double> room;
    if (figures.daily_room && figures.overall_room) {
        room = std::min(*figures.daily_room, *figures.overall_room);
    } else {
        room = figures.daily_room ? figures.daily_room : figures.overall_room;
    }
    if (!room) return std::nullopt;
    const auto worst =
        snapshot.quote ? risk::stop_loss_money(*snapshot.quote, order.lots, order.sl_points) : std::nullopt;
    if (!worst) {
        return refuse("CHALLENGE_RISK_UNKNOWN",
                      "the terminal did not report tick value, so the trade's worst case can't be checked against "
                      "the challenge limits");
    }
    const double left = *room - buffer;
    if (*worst > left + kTolerance) {
        const bool daily = figures.daily_room && *figures.daily_room == *room;
        return refuse("CHALLENGE_ROOM",
                      fmt::format("the stop would lose {:.2f}; the challenge leaves {:.2f} {} after the {:.2f} safety "
                                  "buffer (open trades included)",
                                  *worst, std::max(left, 0.0),
                                  daily ? "today before the daily loss limit" : "before the maximum loss", buffer));
    }
    return std::nullopt;
}

}  // namespace

std::optional<risk::Refusal> challenge_order_gate(engine::Engine& engine, const bridge::EaRequest& request,
                                                  const bridge::TerminalSnapshot* snapshot) {
    const std::optional<Challenge> found = challenge_for_connected_account(engine);
    if (!found) return std::nullopt;
    const Challenge& challenge = *found;
    const ChallengeRules& rules = challenge.rules;
    const auto* order = std::get_if<bridge::request::Order>(&request);
    if (!order) return std::nullopt;
    const std::int64_t now = engine.engine_clock().unix_ms;

    if (challenge.state.status == "failed") {
        return refuse("CHALLENGE_FAILED", "the challenge failed (" + challenge.state.reason +
                                              "); end it on the Challenge page to trade this account without it");
    }
    if (rules.max_lots > 0 && order->lots > rules.max_lots + kTolerance) {
        return refuse("CHALLENGE_MAX_LOTS", fmt::format("{} lots is above the challenge's {} lot limit",
                                                        decimal_sentence_text(order->lots),
                                                        decimal_sentence_text(rules.max_lots)));
    }
    if (rules.no_weekend && in_weekend_window(rules, now)) {
        return refuse("CHALLENGE_WEEKEND",
                      fmt::format("the challenge allows no weekend holding: no new orders from Friday {:02}:00 firm "
                                  "time until the market reopens",
                                  rules.weekend_cutoff_hour));
    }
    if (rules.no_news) {
        const std::vector<risk::Blackout> blackouts = *engine.challenge_blackouts.lock();
        for (const risk::Blackout& blackout : blackouts) {
            if (!risk::blackout_applies(blackout, order->symbol, now)) continue;
            const std::string what = blackout.reason.empty() ? "high-impact release" : blackout.reason;
            return refuse("CHALLENGE_NEWS", fmt::format("the challenge restricts news trading: {} (±{} min)", what,
                                                        rules.news_minutes));
        }
    }
    if ((rules.daily_loss_pct > 0 || rules.max_loss_pct > 0) && order->sl_points == 0) {
        return refuse("CHALLENGE_STOP_REQUIRED",
                      "a challenge order needs a stop loss, so its worst case can be checked against the room left "
                      "before the loss limits");
    }
    const std::optional<ChallengeDay> today = today_challenge_day(challenge, now);
    const ChallengeDay* today_ptr = today ? &*today : nullptr;
    const double buffer = rule_figures(rules, challenge.start_balance, today_ptr, std::nullopt, std::nullopt).buffer;
    if (challenge.state.equity) {
        const RuleFigures figures = rule_figures(rules, challenge.start_balance, today_ptr, challenge.state.equity,
                                                 challenge.state.equity_high);
        if (figures.daily_room && figures.buffer >= *figures.daily_room) {
            return refuse("CHALLENGE_DAILY_LOSS",
                          fmt::format("only {:.2f} left today before the challenge's daily loss limit, inside the "
                                      "{:.2f} safety buffer",
                                      std::max(*figures.daily_room, 0.0), figures.buffer));
        }
        if (figures.overall_room && figures.buffer >= *figures.overall_room) {
            return refuse("CHALLENGE_MAX_LOSS",
                          fmt::format("only {:.2f} left before the challenge's maximum loss, inside the {:.2f} safety "
                                      "buffer",
                                      std::max(*figures.overall_room, 0.0), figures.buffer));
        }
    }
    if (!snapshot) return std::nullopt;
    return snapshot_rules(challenge, *order, *snapshot, today_ptr, buffer);
}

}  // namespace vostrel::challenge
