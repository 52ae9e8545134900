#include "engine/core/submit_order.hpp"

#include <cmath>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "core/log.hpp"
#include "core/text_unicode.hpp"
#include "engine/bridge/wire_line.hpp"
#include "engine/bridge/wire_snapshot.hpp"
#include "engine/challenge/challenge_cell.hpp"
#include "engine/challenge/challenge_gate.hpp"
#include "engine/core/command_queue.hpp"
#include "engine/core/ea_link.hpp"
#include "engine/core/placed_orders.hpp"
#include "engine/monitor/loss_views.hpp"
#include "engine/monitor/risk_texts.hpp"
#include "engine/monitor/stop_checks.hpp"
#include "engine/risk/blackout_store.hpp"
#include "engine/risk/engine_limits.hpp"
#include "engine/risk/in_flight_record.hpp"
#include "engine/risk/order_checks.hpp"
#include "engine/risk/order_sizing.hpp"
#include "engine/risk/risk_caps.hpp"

namespace vostrel::engine {
namespace {

constexpr std::string_view kTarget = "vostrel_engine::engine";

// Why a trading command does not go out: a refusal to store as 'blocked',
// or a failure that ends the request as it is.
using Stopped = std::variant<Refusal, EngineError>;
template <class T>
using Checked = std::expected<T, Stopped>;

Refusal pretrade_failed(std::string sentence) { return Refusal{"PRETRADE_CHECK_FAILED", std::move(sentence)}; }

risk::DayView day_view(const DayStatus& day) { return {day.loss_halted, day.trades_today}; }

risk::AccountView account_view(const AccountState& state) {
    return {state.max_loss_halted, state.weekly_halted, state.paused_until_ms, state.pause_reason};
}

// The stop of the order, remembered for the stop check after its fill.
struct PlannedStop {
    std::string symbol;
    OrderSide side = OrderSide::Buy;
    std::uint32_t points = 0;
    std::optional<double> point;
};

// What the order's checks leave for sending it and for its follow-up.
struct OrderPlan {
    std::string id;
    std::optional<PlannedStop> stop;
};

// The halts and the pause once more: the snapshot just passed through the
// reply observer, whose account figures may have set one.
Checked<DayStatus> recheck_halts(Engine& engine, const bridge::EaRequest& request, const risk::RiskLimits& limits,
                            std::int64_t now_ms) {
    const auto day = day_tracker_get(engine, engine.loss);
    if (!day) return std::unexpected(day.error());
    const AccountState state = account_state_get(engine, engine.loss);
    if (day->loss_halted) return std::unexpected(Refusal{"DAILY_LOSS_LIMIT", "daily loss limit reached"});
    if (state.max_loss_halted) return std::unexpected(Refusal{"MAX_LOSS_LIMIT", "maximum loss reached"});
    if (state.weekly_halted) return std::unexpected(Refusal{"WEEKLY_LOSS_LIMIT", "weekly loss limit reached"});
    // The pause is the last of the halts the limit check tries, so with the
    // halts cleared its answer is the pause's own sentence or something else.
    risk::AccountView pause_only;
    pause_only.paused_until_ms = state.paused_until_ms;
    pause_only.pause_reason = state.pause_reason;
    risk::RiskLimits without_halt = limits;
    without_halt.trading_halted = false;
    if (auto paused = risk::check_order_limits(request, without_halt, risk::DayView{}, pause_only, {}, now_ms);
        paused && paused->code == "LOSS_STREAK_PAUSE") {
        return std::unexpected(std::move(*paused));
    }
    return *day;
}

void store_pretrade_quote(Engine& engine, const std::string& order_symbol, const bridge::TerminalSnapshot& snapshot,
                          std::int64_t now_ms) {
    if (!snapshot.bid || !snapshot.ask) return;
    PreTradeQuote quote;
    if (snapshot.quote && snapshot.quote->point > 0) quote.point = snapshot.quote->point;
    if (snapshot.quote) quote.spread = snapshot.quote->spread;
    quote.bid = *snapshot.bid;
    quote.ask = *snapshot.ask;
    quote.at_ms = now_ms;
    auto quotes = engine.pretrade_quotes.lock();
    (*quotes)[text::to_upper(order_symbol)] = quote;
    (*quotes)[text::to_upper(snapshot.symbol)] = quote;
}

Checked<OrderPlan> order_snapshot_checks(Engine& engine, std::optional<std::string> given_id,
                                         const bridge::EaRequest& request, const bridge::request::Order& order,
                                         std::string_view source, const std::optional<risk::LimitedLiveCap>& cap,
                                         const risk::RiskLimits& limits, std::int64_t now_ms) {
    const bool measure = risk::stop_risk_limits_on(limits);
    bridge::request::Snapshot ask{order.symbol, bridge::request::probe::Plain{}};
    if (measure) ask.probe = bridge::request::probe::Order{order.side, order.lots, order.sl_points};
    auto reply = enqueue_and_wait(engine, std::nullopt, ask, source);
    if (!reply) return std::unexpected(pretrade_failed(fmt::format("no snapshot from terminal ({})", reply.error().text())));
    if (reply->is_err) {
        return std::unexpected(pretrade_failed("terminal refused snapshot: " + bridge::code_and_message(*reply)));
    }
    const auto snapshot = bridge::parse_snapshot_reply(*reply);
    if (!snapshot) return std::unexpected(pretrade_failed("snapshot was incomplete"));
    if (measure) {
        if (auto refused = risk::require_account(engine, *snapshot)) return std::unexpected(std::move(*refused));
    }

    store_pretrade_quote(engine, order.symbol, *snapshot, now_ms);
    const auto day = recheck_halts(engine, request, limits, now_ms);
    if (!day) return std::unexpected(day.error());
    if (auto refused = risk::run_pretrade_checks(engine, request, limits, day->start_equity, *snapshot, source, cap,
                                                 now_ms)) {
        return std::unexpected(std::move(*refused));
    }
    for (const auto& unchecked :
         risk::check_margin_notional(request, order.lots, limits.max_margin_pct, limits.max_notional_x, *snapshot)) {
        log::warn(kTarget, "{} order sent. {}", source,
                  fmt::format("{} not checked: {}", unchecked.label, unchecked.sentence));
    }

    OrderPlan plan{given_id ? std::move(*given_id) : new_command_id(engine), std::nullopt};
    risk::record_in_flight_estimate(engine, plan.id, request, *snapshot,
                                    cap ? std::optional<std::string>(cap->label) : std::nullopt);
    if (order.sl_points != 0) {
        std::optional<double> point;
        if (snapshot->quote && snapshot->quote->point > 0) point = snapshot->quote->point;
        plan.stop = PlannedStop{order.symbol, order.side == bridge::Side::Buy ? OrderSide::Buy : OrderSide::Sell,
                                order.sl_points, point};
    }
    return plan;
}

std::optional<Refusal> stop_change_check(Engine& engine, const bridge::EaRequest& request,
                                         const bridge::request::Modify& modify, std::string_view source,
                                         const risk::RiskLimits& limits) {
    const auto while_closing_allowed = [](std::string sentence) {
        return pretrade_failed(fmt::format("{}; closing the position is still possible", sentence));
    };
    const std::string symbol = ea_chart_symbol(engine).value_or("*");
    const bridge::request::Snapshot ask{symbol, bridge::request::probe::Modify{modify.ticket, *modify.sl}};
    auto reply = enqueue_and_wait(engine, std::nullopt, ask, source);
    if (!reply) {
        return while_closing_allowed(
            fmt::format("no snapshot from the terminal before the stop change ({})", reply.error().text()));
    }
    if (reply->is_err) {
        if (symbol == "*" && reply->kind == "SYMBOL_NOT_FOUND") {
            return Refusal{"EA_CAPABILITY_MISSING",
                           fmt::format("{}: checking a stop change needs Corvale 3.03 or newer; update Corvale to "
                                       "v3.03 from the app",
                                       bridge::command_wording(request))};
        }
        return while_closing_allowed("terminal refused the snapshot before the stop change: " +
                                     bridge::code_and_message(*reply));
    }
    const auto snapshot = bridge::parse_snapshot_reply(*reply);
    if (!snapshot) return while_closing_allowed("the snapshot before the stop change was incomplete");
    if (auto refused = risk::require_account(engine, *snapshot)) return refused;
    return risk::check_stop_change(request, *snapshot, limits, engine.engine_clock().unix_ms);
}

// After a filled order: the challenge's trading day, and the stop check of
// the new position. A working order (FILL_STATE "PLACED") is followed by
// the placed-order reconciliation instead.
void follow_up_fill(Engine& engine, const bridge::Ack& reply, const OrderPlan& plan, std::string_view source,
                    std::optional<Approval> approval) {
    if (const auto state = reply.fields.find("FILL_STATE"); state != reply.fields.end() && state->second == "PLACED") {
        return;
    }
    challenge::mark_challenge_day_traded(engine);
    if (!plan.stop) return;
    std::optional<RequestedStop> requested;
    if (plan.stop->point) requested = RequestedStop{plan.stop->points, *plan.stop->point};
    record_stop_check(engine, reply, plan.stop->symbol, plan.stop->side, stop_origin_label(source, approval),
                      requested);
}

EngineResult<bridge::Ack> submit_trading_command(Engine& engine, std::optional<std::string> id,
                                                 const bridge::EaRequest& request, std::string_view source,
                                                 const std::optional<risk::LimitedLiveCap>& cap,
                                                 std::optional<Approval> approval) {
    const auto block = [&](const Refusal& refusal) {
        return std::unexpected(record_blocked(engine, request, source, refusal, id));
    };
    const auto* order = std::get_if<bridge::request::Order>(&request);

    const risk::RiskLimits limits = risk::risk_limits_get(engine);
    const std::int64_t now_ms = engine.engine_clock().unix_ms;
    Result<std::vector<risk::Blackout>> blackouts;
    {
        auto db = engine.trading_db.lock();
        blackouts = risk::load_active_blackouts(*db, now_ms);
    }
    if (!blackouts) return std::unexpected(EngineError::database(blackouts.error().message));
    const auto day = day_tracker_get(engine, engine.loss);
    if (!day) return std::unexpected(day.error());
    const AccountState state = account_state_get(engine, engine.loss);

    if (auto refused = risk::check_order_limits(request, limits, day_view(*day), account_view(state), *blackouts,
                                                now_ms)) {
        return block(*refused);
    }
    if (auto refused = challenge::challenge_order_gate(engine, request, nullptr)) return block(*refused);
    if (order) {
        if (auto gate = risk_gate_text(engine)) return block(*gate);
    }
    if (!ea_online(engine)) return std::unexpected(EngineError::offline());

    if (const auto* modify = std::get_if<bridge::request::Modify>(&request);
        modify && modify->sl && risk::stop_risk_limits_on(limits)) {
        if (auto refused = stop_change_check(engine, request, *modify, source, limits)) return block(*refused);
    }
    if (!order) return enqueue_and_wait(engine, std::move(id), request, source);

    auto plan = order_snapshot_checks(engine, id, request, *order, source, cap, limits, now_ms);
    if (!plan) {
        if (const auto* refused = std::get_if<Refusal>(&plan.error())) return block(*refused);
        return std::unexpected(std::get<EngineError>(plan.error()));
    }
    auto result = enqueue_and_wait(engine, plan->id, request, source, approval);
    if (result && !result->is_err) follow_up_fill(engine, *result, *plan, source, approval);
    return result;
}

}  // namespace

EngineResult<bridge::Ack> submit_order(Engine& engine, std::optional<std::string> id,
                                       const bridge::EaRequest& request, std::string_view source,
                                       std::optional<risk::LimitedLiveCap> cap, std::optional<Approval> approval) {
    if (!is_trading_command(request)) {
        if (!ea_online(engine)) return std::unexpected(EngineError::offline());
        return enqueue_and_wait(engine, std::move(id), request, source);
    }
    // One trading submission at a time, through its checks, snapshot and
    // whole wait, so each sees the outcome of the one before.
    const auto permit = engine.order_gate.acquire();
    return submit_trading_command(engine, std::move(id), request, source, cap, approval);
}

std::optional<PreTradeQuote> pretrade_quote_get(Engine& engine, std::string_view symbol) {
    const std::string key = text::to_upper(symbol);
    auto quotes = engine.pretrade_quotes.lock();
    const auto found = quotes->find(key);
    if (found == quotes->end()) return std::nullopt;
    return found->second;
}

}  // namespace vostrel::engine
