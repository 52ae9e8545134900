#include "tools/ea-sim/terminal.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/number_text.hpp"
#include "engine/bridge/wire_line.hpp"
#include "tools/ea-sim/bars.hpp"
#include "tools/ea-sim/command_line.hpp"
#include "tools/ea-sim/terminal_reports.hpp"

namespace vostrel::ea_sim {

namespace {

namespace rq = bridge::request;

constexpr std::int64_t kFirstTicket = 50'000'001;
constexpr std::int64_t kTicketsPerAccount = 10'000'000;
// Tick lines go out at most this often, whatever a subscription asks.
constexpr std::int64_t kShortestTickInterval = 100;

ReplyLine err_line(const Error& error, const std::string& id, const std::string& login) {
    ReplyLine line = ReplyLine::err(error.code, error.message);
    line.add("REQ_ID", id).add("ACCOUNT", login);
    return line;
}

Error unknown_symbol(std::string_view symbol) {
    return Error("UNKNOWN_SYMBOL", fmt::format("4106 unknown symbol {}", symbol));
}

std::string_view scope_word(bridge::CloseScope scope) { return bridge::wire_word(scope); }

}  // namespace

Terminal::Terminal(TerminalSetup setup, std::vector<SymbolSpec> symbols, FaultPlan faults, std::int64_t now_ms)
    : setup_(std::move(setup)),
      market_(std::move(symbols), setup_.seed, now_ms),
      account_(setup_.identity, setup_.balance, kFirstTicket),
      faults_(std::move(faults)),
      next_first_ticket_(kFirstTicket + kTicketsPerAccount) {}

std::vector<std::string> Terminal::advance(std::int64_t now_ms) {
    market_.advance_to(now_ms);
    return account_.on_prices(market_, now_ms);
}

void Terminal::switch_login(const std::string& login) {
    AccountIdentity identity = account_.identity();
    identity.login = login;
    account_ = SimAccount(std::move(identity), setup_.balance, next_first_ticket_);
    next_first_ticket_ += kTicketsPerAccount;
    ticks_.clear();
}

std::string Terminal::move_price(std::string_view symbol, double delta, std::int64_t now_ms) {
    const SymbolSpec* spec = market_.find(symbol);
    if (spec == nullptr) return fmt::format("no price move: the terminal has no symbol {}", symbol);
    market_.advance_to(now_ms);
    const double target = market_.quote(*spec).bid + delta;
    if (!(target > 0.0)) return fmt::format("no price move: {} cannot fall by {}", symbol, wire_number(-delta));
    market_.set_bid(symbol, target, now_ms);
    return fmt::format("{} moved by {} to {}", symbol, wire_number(delta),
                       price_text(market_.quote(*spec).bid, spec->digits));
}

CommandResult Terminal::execute(std::string_view hand_out, std::int64_t now_ms) {
    const auto parts = split_hand_out(hand_out);
    if (!parts) return {fmt::format("unreadable hand-out `{}`", hand_out), std::nullopt, {}};

    const auto request = parse_command_line(parts->line);
    if (!request) {
        return {fmt::format("refused `{}`: {}", parts->line, request.error().message),
                err_line(request.error(), parts->id, account_.identity().login).text(),
                {}};
    }

    const std::string_view keyword = command_keyword(*request);
    const bool names_symbol = named_symbol(*request).has_value();
    const auto outcome_fault = faults_.take(FaultGroup::Outcome, keyword, names_symbol);
    const auto delivery_fault = faults_.take(FaultGroup::Delivery, keyword, names_symbol);

    CommandResult result;
    result.description = bridge::command_wording(*request);
    result.reply = run(*request, parts->id, outcome_fault, now_ms);
    if (delivery_fault && delivery_fault->kind == FaultKind::Drop) {
        result.delivery = {Delivery::Kind::Dropped, 0};
    } else if (delivery_fault && delivery_fault->kind == FaultKind::Hold) {
        result.delivery = {Delivery::Kind::Held, now_ms + static_cast<std::int64_t>(delivery_fault->value) * 1000};
    }
    return result;
}

std::string Terminal::run(const bridge::EaRequest& request, const std::string& id, std::optional<FaultRule> fault,
                          std::int64_t now_ms) {
    const std::string& login = account_.identity().login;
    auto refuse = [&](const Error& error) { return err_line(error, id, login).text(); };
    auto is = [&fault](FaultKind kind) { return fault && fault->kind == kind; };

    if (is(FaultKind::UnknownSymbol)) return refuse(unknown_symbol(named_symbol(request).value_or("")));

    ReportContext context{market_, account_, now_ms, id, 0};
    if (is(FaultKind::CountMismatch)) context.count_offset = static_cast<int>(fault->value);

    auto ok = [&](std::string_view kind) {
        ReplyLine line = ReplyLine::ok(kind);
        line.add("REQ_ID", id).add("ACCOUNT", login);
        return line;
    };

    if (std::holds_alternative<rq::Account>(request)) return account_reply(context).text();
    if (const auto* r = std::get_if<rq::Positions>(&request)) return positions_reply(context, r->filter, r->symbol).text();
    if (const auto* r = std::get_if<rq::History>(&request)) return history_reply(context, r->days, r->symbol).text();
    if (const auto* r = std::get_if<rq::Symbols>(&request)) return symbols_reply(context, r->start, r->count).text();

    if (const auto* r = std::get_if<rq::Quote>(&request)) {
        const SymbolSpec* spec = market_.find(r->symbol);
        if (spec == nullptr) return refuse(unknown_symbol(r->symbol));
        return quote_reply(context, *spec).text();
    }
    if (const auto* r = std::get_if<rq::Bars>(&request)) {
        const SymbolSpec* spec = market_.find(r->symbol);
        if (spec == nullptr) return refuse(unknown_symbol(r->symbol));
        const auto seconds = timeframe_seconds(r->timeframe);
        if (!seconds) {
            return refuse(Error("INVALID_TIMEFRAME", fmt::format("4051 unknown timeframe {}", r->timeframe)));
        }
        return bars_reply(context, *spec, r->timeframe, *seconds, r->count, r->shift, setup_.seed).text();
    }
    if (const auto* r = std::get_if<rq::Snapshot>(&request)) {
        std::string symbol = r->symbol;
        if (symbol == "*") {
            // The chart's own symbol, or the symbol of the position a stop change is about.
            symbol = setup_.chart_symbol;
            if (const auto* change = std::get_if<rq::probe::Modify>(&r->probe)) {
                for (const auto& p : account_.positions()) {
                    if (p.ticket == change->ticket) symbol = p.symbol;
                }
            }
        }
        const SymbolSpec* spec = market_.find(symbol);
        if (spec == nullptr) return refuse(unknown_symbol(symbol));
        return snapshot_reply(context, *spec, r->probe).text();
    }
    if (const auto* r = std::get_if<rq::Ticks>(&request)) {
        const SymbolSpec* spec = market_.find(r->symbol);
        if (spec == nullptr) return refuse(unknown_symbol(r->symbol));
        // First number: milliseconds between tick lines (0: one a second);
        // second: how many to send (0: until UNTICKS).
        const std::int64_t interval = r->first == 0 ? 1000 : std::max<std::int64_t>(r->first, kShortestTickInterval);
        ticks_[spec->name] = {interval, r->second, now_ms};
        ReplyLine line = ok("TICKS");
        line.add("SYMBOL", spec->name).add("INTERVAL_MS", interval).add("COUNT", r->second);
        return line.text();
    }
    if (const auto* r = std::get_if<rq::Unticks>(&request)) {
        const std::size_t removed = r->symbol ? ticks_.erase(*r->symbol) : std::exchange(ticks_, {}).size();
        ReplyLine line = ok("UNTICKS");
        line.add("SYMBOL", r->symbol.value_or("ALL")).add("REMOVED", static_cast<std::int64_t>(removed));
        return line.text();
    }
    if (const auto* r = std::get_if<rq::CloseAll>(&request)) {
        // The three tuning numbers are sent as 0 by the engine and not used here.
        const auto outcome = account_.close_all(market_, r->symbol, r->scope, now_ms);
        ReplyLine line = ok("CLOSEALL");
        line.add("SYMBOL", r->symbol.value_or("ALL"))
            .add("SCOPE", scope_word(r->scope))
            .add("CLOSED", outcome.closed)
            .add("CANCELLED", outcome.cancelled)
            .add("ERRORS", std::int64_t{0});
        return line.text();
    }
    if (const auto* r = std::get_if<rq::Modify>(&request)) {
        if (is(FaultKind::StopsError)) return refuse(Error("STOPS_ERROR", "130 invalid stops"));
        const auto outcome = account_.modify(market_, r->ticket, r->sl, r->tp);
        if (!outcome) return refuse(outcome.error());
        const SymbolSpec* spec = market_.find(outcome->symbol);
        const int digits = spec ? spec->digits : 5;
        ReplyLine line = ok("MODIFY");
        line.add("TICKET", outcome->ticket)
            .add("SYMBOL", outcome->symbol)
            .add("SL", price_text(outcome->sl, digits))
            .add("TP", price_text(outcome->tp, digits));
        return line.text();
    }
    if (const auto* r = std::get_if<rq::ClosePartial>(&request)) {
        const auto symbol = [&]() -> std::string {
            for (const auto& p : account_.positions()) {
                if (p.ticket == r->ticket) return p.symbol;
            }
            return {};
        }();
        const auto outcome = account_.close_partial(market_, r->ticket, r->lots, now_ms);
        if (!outcome) return refuse(outcome.error());
        const SymbolSpec* spec = market_.find(symbol);
        ReplyLine line = ok("CLOSEPARTIAL");
        line.add("TICKET", outcome->ticket)
            .add("DEAL", outcome->deal)
            .add("SYMBOL", symbol)
            .add("LOTS", wire_number(outcome->closed_lots))
            .add("REMAINING_LOTS", wire_number(outcome->remaining_lots))
            .add("PRICE", price_text(outcome->price, spec ? spec->digits : 5))
            .add("PROFIT", money_text(outcome->profit));
        return line.text();
    }

    const auto& order = std::get<rq::Order>(request);
    if (is(FaultKind::OffQuotes)) return refuse(Error("OFF_QUOTES", "136 off quotes"));
    if (is(FaultKind::StopsError)) return refuse(Error("STOPS_ERROR", "130 invalid stops"));
    FillMode mode;
    if (is(FaultKind::Placed)) mode.kind = FillMode::Kind::Placed;
    if (is(FaultKind::Partial)) mode = {FillMode::Kind::Partial, fault->value};
    const OrderRequest placed{order.side, order.symbol, order.lots, order.sl_points, order.tp_points, order.magic,
                              order.comment.value_or("")};
    auto outcome = account_.place(market_, placed, mode, now_ms);
    if (!outcome) return refuse(outcome.error());
    // The fill went through but the stop did not stick, as when the broker
    // takes the stop in a second request after the fill and refuses it.
    const bool stop_unset = is(FaultKind::UnsetStop) && outcome->state != FillState::Placed && outcome->sl != 0.0;
    if (stop_unset) {
        if (auto cleared = account_.modify(market_, outcome->ticket, 0.0, std::nullopt); cleared) outcome->sl = 0.0;
    }
    const SymbolSpec* spec = market_.find(order.symbol);
    const int digits = spec ? spec->digits : 5;
    ReplyLine line = ok("ORDER");
    line.add("TICKET", outcome->ticket);
    if (outcome->deal != 0) line.add("DEAL", outcome->deal);
    line.add("SYMBOL", order.symbol)
        .add("TYPE", outcome->state == FillState::Placed ? resting_type(order.side) : bridge::wire_word(order.side))
        .add("FILL_STATE", fill_state_word(outcome->state))
        .add("LOTS", wire_number(outcome->lots))
        .add("FILLED_LOTS", wire_number(outcome->filled_lots))
        .add("REMAINING_LOTS", wire_number(outcome->remaining_lots))
        .add("PRICE", price_text(outcome->price, digits))
        .add("SL", price_text(outcome->sl, digits))
        .add("TP", price_text(outcome->tp, digits))
        .add("COMMENT", placed.comment)
        .add("MAGIC", order.magic);
    if (stop_unset && fault->value != 0.0) {
        line.add("STOPS_ERROR", static_cast<std::int64_t>(fault->value)).add("STOPS_ERROR_NAME", "INVALID_STOPS");
    }
    return line.text();
}

std::vector<std::string> Terminal::due_ticks(std::int64_t now_ms) {
    std::vector<std::string> lines;
    const ReportContext context{market_, account_, now_ms, {}, 0};
    for (auto it = ticks_.begin(); it != ticks_.end();) {
        auto& subscription = it->second;
        const SymbolSpec* spec = market_.find(it->first);
        if (spec == nullptr || now_ms < subscription.next_due_ms) {
            ++it;
            continue;
        }
        lines.push_back(tick_line(context, *spec));
        subscription.next_due_ms = now_ms + subscription.interval_ms;
        if (subscription.remaining != 0 && --subscription.remaining == 0) {
            it = ticks_.erase(it);
        } else {
            ++it;
        }
    }
    return lines;
}

}  // namespace vostrel::ea_sim
