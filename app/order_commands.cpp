#include "app/order_commands.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "agents/accounts/active_account.hpp"
#include "agents/intents/approach_refs.hpp"
#include "agents/intents/intent_outcome.hpp"
#include "agents/intents/intent_store.hpp"
#include "agents/terms/terms_gate.hpp"
#include "app/position_commands.hpp"
#include "core/command_args.hpp"
#include "core/json_value.hpp"
#include "core/log.hpp"
#include "core/text_unicode.hpp"
#include "engine/bridge/wire_line.hpp"
#include "engine/bridge/wire_snapshot.hpp"
#include "engine/challenge/challenge_gate.hpp"
#include "engine/core/submit_order.hpp"
#include "engine/monitor/loss_views.hpp"
#include "engine/risk/blackout_store.hpp"
#include "engine/risk/book_risk.hpp"
#include "engine/risk/book_risk_view.hpp"
#include "engine/risk/cap_measures.hpp"
#include "engine/risk/engine_limits.hpp"
#include "engine/risk/order_checks.hpp"
#include "engine/risk/order_sizing.hpp"
#include "engine/risk/pretrade.hpp"
#include "engine/risk/risk_caps.hpp"

namespace vostrel::app {
namespace {

using Json = nlohmann::ordered_json;
using ::vostrel::json::finite_or_null;

constexpr std::string_view kOrdersTarget = "orders";

Result<bridge::Side> side_from(std::string_view command, std::string_view text) {
    if (text == "BUY") return bridge::Side::Buy;
    if (text == "SELL") return bridge::Side::Sell;
    return fail(fmt::format("invalid args `side` for command `{}`: {}", command,
                            json::message::unknown_variant(text, {"BUY", "SELL"})));
}

double rounded(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

std::string ascii_upper_trimmed(std::string_view text) {
    std::string symbol(text::trim(text));
    for (char& c : symbol) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return symbol;
}

// "{kind} {detail}" of an error reply; an absent detail leaves the space.
std::string reply_error_text(const bridge::Ack& reply) {
    return fmt::format("{} {}", reply.kind, reply.detail.value_or(""));
}

std::int64_t order_magic(AppState& state) { return settings::lock_settings(state.settings)->magic; }

}  // namespace

Result<PlaceOrderArgs> read_place_order_args(std::string_view command, const nlohmann::json& args) {
    const ArgsReader reader(command, args);
    PlaceOrderArgs order;
    auto side_text = reader.required<std::string>("side");
    if (!side_text) return std::unexpected(side_text.error());
    auto side = side_from(command, *side_text);
    if (!side) return std::unexpected(side.error());
    order.side = *side;
    auto symbol = reader.required<std::string>("symbol");
    if (!symbol) return std::unexpected(symbol.error());
    order.symbol = std::move(*symbol);
    auto lots = reader.required<double>("lots");
    if (!lots) return std::unexpected(lots.error());
    order.lots = *lots;
    auto sl = reader.required<std::uint32_t>("slPoints");
    if (!sl) return std::unexpected(sl.error());
    order.sl_points = *sl;
    auto tp = reader.required<std::uint32_t>("tpPoints");
    if (!tp) return std::unexpected(tp.error());
    order.tp_points = *tp;
    auto approach = reader.optional<intents::ApproachArg>("approach");
    if (!approach) return std::unexpected(approach.error());
    order.approach = std::move(*approach);
    auto token = reader.optional<std::string>("approachToken");
    if (!token) return std::unexpected(token.error());
    order.approach_token = std::move(*token);
    return order;
}

Result<PreviewOrderArgs> read_preview_order_args(std::string_view command, const nlohmann::json& args) {
    const ArgsReader reader(command, args);
    PreviewOrderArgs preview;
    auto symbol = reader.required<std::string>("symbol");
    if (!symbol) return std::unexpected(symbol.error());
    preview.symbol = std::move(*symbol);
    auto sl = reader.required<std::uint32_t>("slPoints");
    if (!sl) return std::unexpected(sl.error());
    preview.sl_points = *sl;
    auto lots = reader.optional<double>("lots");
    if (!lots) return std::unexpected(lots.error());
    preview.lots = *lots;
    auto side_text = reader.optional<std::string>("side");
    if (!side_text) return std::unexpected(side_text.error());
    if (*side_text) {
        auto side = side_from(command, **side_text);
        if (!side) return std::unexpected(side.error());
        preview.side = *side;
    }
    auto approach = reader.optional<intents::ApproachArg>("approach");
    if (!approach) return std::unexpected(approach.error());
    preview.approach = std::move(*approach);
    return preview;
}

Result<nlohmann::json> place_order(AppState& state, const PlaceOrderArgs& args, const SubmitRequest& submit) {
    engine::Engine& engine = *state.engine;
    if (!terms::terms_accepted(state.settings)) return fail(std::string(terms::kAcceptTermsFirst));
    auto choice = intents::approach_choice(args.approach);
    if (!choice) return std::unexpected(choice.error());
    const std::int64_t magic = order_magic(state);
    const std::int64_t created_ms = std::max<std::int64_t>(0, engine.wall_ms());
    const std::string side_text(bridge::wire_word(args.side));

    Result<std::optional<std::string>> token = [&] {
        auto db = history::lock_history_db(*state.history);
        return intents::check_strategy_approach(*db, *choice, args.symbol, side_text);
    }();
    if (!token) return std::unexpected(token.error());
    if (*token) {
        const bool matches = args.approach_token && text::trim(*args.approach_token) == **token;
        if (!matches) {
            return std::unexpected(intents::approach_stale(
                "the approach, symbol or side changed since the preview; check the order again"));
        }
    }

    const auto account_id = accounts::active_account_id_for(*state.history, engine::status_slot_get(engine));
    const std::string command_id = engine::new_command_id(engine);

    intents::IntentInput input;
    input.account_id = account_id;
    input.ref_id = choice->kind == intents::ApproachKind::Reference ? choice->id : std::nullopt;
    input.plan_id = choice->kind == intents::ApproachKind::Plan ? choice->id : std::nullopt;
    input.none_planned = choice->kind == intents::ApproachKind::NonePlanned;
    input.symbol = args.symbol;
    input.side = side_text;
    input.command_id = command_id;
    input.channel = intents::Channel::Manual;
    input.requested = json::Value::object();
    input.requested["lots"] = std::isfinite(args.lots) ? json::Value(args.lots) : json::Value(nullptr);
    input.requested["sl_points"] = args.sl_points;
    input.requested["tp_points"] = args.tp_points;

    auto prepared = [&] {
        auto db = history::lock_history_db(*state.history);
        return intents::strat_intent_prepare(*db, input, created_ms);
    }();
    std::optional<std::string> intent_id;
    if (prepared) {
        intent_id = std::move(*prepared);
    } else if (choice->kind == intents::ApproachKind::Skip) {
        log::warn(kOrdersTarget,
                  "the entry intent couldn't be saved ({}); the order goes without it (no approach was chosen)",
                  prepared.error().message);
    } else {
        return fail("ATTRIBUTION_UNSAVED",
                    fmt::format("ATTRIBUTION_UNSAVED: Couldn't save the approach; nothing was sent ({})",
                                prepared.error().message));
    }

    if (intent_id) {
        auto marked = [&] {
            auto db = history::lock_history_db(*state.history);
            return intents::strat_intent_mark_submitted(*db, *intent_id, engine.wall_ms());
        }();
        if (!marked) {
            log::warn(kOrdersTarget, "intent {}: couldn't mark it submitted ({})", *intent_id, marked.error().message);
        }
    }

    const bridge::EaRequest request =
        bridge::request::Order{args.side, args.symbol, args.lots, args.sl_points, args.tp_points, magic, std::nullopt};
    const engine::EngineResult<bridge::Ack> submitted = submit(command_id, request, "manual");

    if (intent_id) {
        const intents::IntentOutcome outcome = intents::intent_outcome_of(submitted);
        auto recorded = [&] {
            auto db = history::lock_history_db(*state.history);
            return intents::record_intent_outcome(*db, *intent_id, outcome, engine.wall_ms());
        }();
        if (!recorded) {
            log::warn(kOrdersTarget,
                      "intent {}: the outcome ({}) couldn't be recorded ({}); it is checked again after a restart",
                      *intent_id, intents::outcome_text(outcome), recorded.error().message);
        }
    }
    if (!submitted) return fail(submitted.error().text());
    return reply_to_response(*submitted);
}

namespace {

// What the preview found on the first snapshot before the checks.
struct Figures {
    Json money_at_risk = nullptr;
    Json margin = nullptr;
    Json margin_pct_after = nullptr;
    Json notional = nullptr;
    Json notional_x_after = nullptr;
};

Figures figures_of(const bridge::TerminalSnapshot& snapshot, const bridge::SnapshotQuote& quote, double lots,
                   std::uint32_t sl_points) {
    Figures figures;
    if (quote.point > 0 && quote.tick_size > 0 && quote.tick_value > 0) {
        figures.money_at_risk = finite_or_null(quote.point * sl_points / quote.tick_size * lots * quote.tick_value);
    }
    if (quote.margin_per_lot) {
        const double margin = lots * *quote.margin_per_lot;
        figures.margin = finite_or_null(margin);
        if (snapshot.margin && snapshot.equity > 0) {
            figures.margin_pct_after = finite_or_null((*snapshot.margin + margin) / snapshot.equity * 100.0);
        }
    }
    const std::optional<double> price = snapshot.ask ? snapshot.ask : snapshot.bid;
    if (price && *price > 0 && quote.tick_size > 0 && quote.tick_value > 0) {
        figures.notional = finite_or_null(*price * lots * quote.tick_value / quote.tick_size);
    }
    const risk::CapMeasure notional_after = risk::notional_multiple_after(snapshot, lots);
    if (const auto* known = std::get_if<risk::cap_measure::Known>(&notional_after)) {
        figures.notional_x_after = finite_or_null(known->value);
    }
    return figures;
}

// A snapshot of the symbol, optionally measuring the order; the reply's
// error with `refused_prefix` before it.
Result<bridge::TerminalSnapshot> take_snapshot(const SubmitRequest& submit, const std::string& symbol,
                                               bridge::SnapshotProbe probe, std::string_view refused_prefix) {
    auto reply = submit(std::nullopt, bridge::request::Snapshot{symbol, probe}, "preview");
    if (!reply) return fail(reply.error().text());
    if (reply->is_err) {
        const std::string text = std::string(refused_prefix) + reply_error_text(*reply);
        return fail(refused_prefix.empty() ? text : std::string(text::trim(text)));
    }
    auto snapshot = bridge::parse_snapshot_reply(*reply);
    if (!snapshot) return fail("incomplete snapshot from the terminal");
    return std::move(*snapshot);
}

std::optional<double> order_row_risk(const risk::BookRisk& with_order) {
    for (const auto& row : with_order.positions) {
        if (!row.ticket) return row.risk;
    }
    return std::nullopt;
}

}  // namespace

Result<nlohmann::json> preview_order(AppState& state, const PreviewOrderArgs& args, const SubmitRequest& submit) {
    engine::Engine& engine = *state.engine;
    const std::string symbol = ascii_upper_trimmed(args.symbol);
    if (symbol.empty()) return fail("enter a symbol");
    const bridge::Side side = args.side.value_or(bridge::Side::Buy);
    const std::string side_text(bridge::wire_word(side));

    Json approach_token = nullptr;
    Json approach_error = nullptr;
    if (auto choice = intents::approach_choice(args.approach); !choice) {
        approach_error = choice.error().message;
    } else {
        auto db = history::lock_history_db(*state.history);
        auto token = intents::check_strategy_approach(*db, *choice, symbol, side_text);
        if (!token) {
            approach_error = token.error().message;
        } else if (*token) {
            approach_token = **token;
        }
    }

    auto first = take_snapshot(submit, symbol, bridge::request::probe::Plain{}, "");
    if (!first) return std::unexpected(first.error());
    const bridge::TerminalSnapshot& snapshot = *first;
    if (!snapshot.quote) return fail("the terminal did not report the symbol's contract data; update the Corvale EA");
    const bridge::SnapshotQuote& quote = *snapshot.quote;

    const engine::AccountState account = engine::account_state_get(engine, engine.loss);
    const double policy_risk_pct = account.sizing_risk_pct;
    const risk::RiskLimits limits = risk::risk_limits_get(engine);

    double lots = 0.0;
    double risk_pct = policy_risk_pct;
    Json cannot_size = nullptr;
    if (args.lots && *args.lots > 0) {
        lots = *args.lots;
        risk_pct = 0.0;
        if (quote.point > 0 && quote.tick_size > 0 && quote.tick_value > 0 && snapshot.equity > 0) {
            risk_pct = rounded(quote.point * args.sl_points / quote.tick_size * lots * quote.tick_value /
                                   snapshot.equity * 100.0,
                               3);
        }
    } else {
        std::uint32_t stop = args.sl_points;
        if (args.sl_points > 0 && limits.slippage_buffer_pct > 0) {
            const double widened =
                std::ceil(args.sl_points * (1.0 + limits.slippage_buffer_pct / 100.0) - 0.000000001);
            stop = static_cast<std::uint32_t>(
                std::clamp(widened, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
        }
        auto sized = risk::size_lots_by_risk(quote, snapshot.equity, policy_risk_pct, stop);
        if (sized) {
            lots = *sized;
        } else {
            cannot_size = sized.error().message;
        }
    }

    const std::int64_t magic = order_magic(state);
    const bridge::EaRequest order =
        bridge::request::Order{side, snapshot.symbol, lots, args.sl_points, 0, magic, std::nullopt};

    Json blocked = nullptr;
    Json stop_risk = nullptr;
    Json unchecked = Json::array();
    if (lots > 0) {
        for (const auto& cap : risk::check_margin_notional(order, lots, limits.max_margin_pct, limits.max_notional_x,
                                                           snapshot)) {
            unchecked.push_back(fmt::format("{} not checked: {}", cap.label, cap.sentence));
        }
        auto day = engine::day_tracker_get(engine, engine.loss);
        if (!day) return fail(day.error().text());
        const std::int64_t now_ms = engine.wall_ms();
        const std::vector<risk::Blackout> blackouts = risk::list_blackouts(engine).value_or(std::vector<risk::Blackout>{});
        const risk::DayView day_view{day->loss_halted, day->trades_today};
        const risk::AccountView account_view{account.max_loss_halted, account.weekly_halted, account.paused_until_ms,
                                             account.pause_reason};
        std::optional<risk::Refusal> refusal =
            risk::check_order_limits(order, limits, day_view, account_view, blackouts, now_ms);
        if (!refusal) refusal = risk::check_order_risk(order, limits, day->start_equity, snapshot, false);
        if (!refusal) refusal = challenge::challenge_order_gate(engine, order, &snapshot);
        if (refusal) blocked = refusal->sentence;

        if (limits.max_open_risk_pct > 0 || limits.max_currency_risk_pct > 0) {
            auto measured = take_snapshot(submit, snapshot.symbol,
                                          bridge::request::probe::Order{side, lots, args.sl_points},
                                          "the terminal refused the snapshot: ");
            if (!measured) return std::unexpected(measured.error());
            const risk::BookRisk before = risk::value_open_positions(*measured, engine.wall_ms());
            const risk::BookRisk after = risk::add_order_measurement(before, *measured, side, lots);
            std::optional<risk::Refusal> verdict = risk::require_account(engine, *measured);
            if (!verdict) verdict = risk::check_open_risk_caps(before, after, limits, bridge::command_wording(order));
            stop_risk = Json::object();
            stop_risk["before_pct"] = finite_or_null(before.total_pct);
            stop_risk["after_pct"] = finite_or_null(after.total_pct);
            stop_risk["order_risk"] = finite_or_null(order_row_risk(after));
            stop_risk["max_open_risk_pct"] = limits.max_open_risk_pct;
            stop_risk["max_currency_risk_pct"] = limits.max_currency_risk_pct;
            stop_risk["after"] = risk::book_risk_json(after);
            stop_risk["verdict"] = verdict ? Json{{"code", verdict->code}, {"message", verdict->sentence}} : Json(nullptr);
            if (blocked.is_null() && verdict) blocked = verdict->sentence;
        }
    }

    const Figures figures = figures_of(snapshot, quote, lots, args.sl_points);
    Json preview = Json::object();
    preview["symbol"] = snapshot.symbol;
    preview["lots"] = finite_or_null(lots);
    preview["risk_pct"] = finite_or_null(risk_pct);
    preview["policy_risk_pct"] = finite_or_null(policy_risk_pct);
    preview["risk_multiplier"] = finite_or_null(account.risk_multiplier);
    preview["money_at_risk"] = figures.money_at_risk;
    preview["equity"] = finite_or_null(snapshot.equity);
    preview["margin"] = figures.margin;
    preview["margin_pct_after"] = figures.margin_pct_after;
    preview["notional"] = figures.notional;
    preview["notional_x_after"] = figures.notional_x_after;
    preview["spread_points"] = finite_or_null(quote.spread);
    preview["stop_level"] = finite_or_null(quote.stop_level);
    preview["blocked"] = blocked;
    preview["cannot_size"] = cannot_size;
    preview["side"] = side_text;
    preview["stop_risk"] = stop_risk;
    preview["approach_token"] = approach_token;
    preview["approach_error"] = approach_error;
    preview["unchecked"] = unchecked;
    return nlohmann::json(preview);
}

void register_order_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state) {
    auto submit_through = [state](std::optional<std::string> command_id, const bridge::EaRequest& request,
                                  std::string_view source) {
        return engine::submit_order(*state->engine, std::move(command_id), request, source);
    };
    dispatcher.register_handler(
        "place_order",
        [state, submit_through](const CommandContext& context, const nlohmann::json& args) -> Result<nlohmann::json> {
            auto order = read_place_order_args(context.command, args);
            if (!order) return std::unexpected(order.error());
            return place_order(*state, *order, submit_through);
        });
    dispatcher.register_handler(
        "preview_order",
        [state, submit_through](const CommandContext& context, const nlohmann::json& args) -> Result<nlohmann::json> {
            auto preview = read_preview_order_args(context.command, args);
            if (!preview) return std::unexpected(preview.error());
            return preview_order(*state, *preview, submit_through);
        });
}

}  // namespace vostrel::app
