#include "tools/ea-sim/terminal_reports.hpp"

#include <algorithm>
#include <cstddef>

#include <fmt/format.h>

#include "core/number_text.hpp"
#include "core/time.hpp"
#include "tools/ea-sim/bars.hpp"

namespace vostrel::ea_sim {

namespace {

using bridge::Side;
namespace probe = bridge::request::probe;

// A risk figure below this counts as no stop at all.
constexpr double kNoStop = 0.00001;

std::string civil_text(std::int64_t unix_ms, bool with_seconds) {
    const auto civil = time::utc_time(unix_ms);
    if (!civil) return {};
    const auto& d = civil->date;
    if (with_seconds) {
        return fmt::format("{:04}.{:02}.{:02} {:02}:{:02}:{:02}", static_cast<int>(d.year()),
                           static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()), civil->hour,
                           civil->minute, civil->second);
    }
    return fmt::format("{:04}.{:02}.{:02} {:02}:{:02}", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                       static_cast<unsigned>(d.day()), civil->hour, civil->minute);
}

ReplyLine ok_line(std::string_view kind, const ReportContext& context) {
    ReplyLine line = ReplyLine::ok(kind);
    line.add("REQ_ID", context.req_id);
    line.add("ACCOUNT", context.account.identity().login);
    return line;
}

double closing_price(const Quote& quote, Side side) { return side == Side::Buy ? quote.bid : quote.ask; }

void add_account_figures(ReplyLine& line, const ReportContext& context) {
    const SimAccount& account = context.account;
    const double equity = account.equity(context.market);
    const double margin = account.margin(context.market);
    line.add("BALANCE", money_text(account.balance()))
        .add("EQUITY", money_text(equity))
        .add("MARGIN", money_text(margin))
        .add("FREE_MARGIN", money_text(equity - margin))
        .add("PROFIT", money_text(account.floating_profit(context.market)))
        .add("LEVERAGE", wire_number(account.identity().leverage))
        .add("MARGIN_MODE", "HEDGING");
}

void add_instrument_texts(ReplyLine& line, const SymbolSpec& spec) {
    line.add("BASE", spec.base).add("PCCY", spec.profit_ccy).add("MCCY", spec.margin_ccy).add("CALC", spec.calc);
}

void add_quote_fields(ReplyLine& line, const ReportContext& context, const SymbolSpec& spec) {
    const Quote quote = context.market.quote(spec);
    const auto& currency = context.account.identity().currency;
    line.add("BID", price_text(quote.bid, spec.digits))
        .add("ASK", price_text(quote.ask, spec.digits))
        .add("POINT", wire_number(spec.point()))
        .add("DIGITS", spec.digits)
        .add("SPREAD", static_cast<std::int64_t>(std::llround((quote.ask - quote.bid) / spec.point())))
        .add("TICK_SIZE", wire_number(spec.tick_size()));
    if (const auto tick_value = context.market.tick_value(spec, currency)) {
        line.add("TICK_VALUE", wire_number(*tick_value));
    }
    line.add("CONTRACT_SIZE", wire_number(spec.contract_size))
        .add("LOT_MIN", wire_number(spec.lot_min))
        .add("LOT_MAX", wire_number(spec.lot_max))
        .add("LOT_STEP", wire_number(spec.lot_step))
        .add("STOP_LEVEL", spec.stop_level);
    if (const auto margin = context.market.margin_per_lot(spec, currency, context.account.identity().leverage)) {
        line.add("MARGIN_PER_LOT", money_text(*margin));
    }
    line.add("QTIME", quote.time);
    add_instrument_texts(line, spec);
}

void add_position_record(ReplyLine& line, const ReportContext& context, const Position& position) {
    line.token("REC");
    line.add("TICKET", position.ticket)
        .add("TYPE", bridge::wire_word(position.side))
        .add("SYMBOL", position.symbol)
        .add("LOTS", wire_number(position.lots))
        .add("VOL", wire_number(position.lots));
    const SymbolSpec* spec = context.market.find(position.symbol);
    if (spec == nullptr) {
        // A position on an instrument the feed lost cannot be valued.
        line.add("RSTAT", "UNSUPPORTED");
        return;
    }
    const Quote quote = context.market.quote(*spec);
    const double liq = closing_price(quote, position.side);
    line.add("PRICE", price_text(position.open_price, spec->digits))
        .add("SL", price_text(position.sl, spec->digits))
        .add("TP", price_text(position.tp, spec->digits))
        .add("LIQ", price_text(liq, spec->digits))
        .add("QTIME", quote.time)
        .add("PROFIT", money_text(context.account.profit_of(context.market, position)))
        .add("TIME", broker_time_text(position.open_ms))
        .add("COMMENT", position.comment)
        .add("MAGIC", position.magic);
    if (const auto tick_value = context.market.tick_value(*spec, context.account.identity().currency)) {
        line.add("NOTIONAL", money_text(position.lots * liq / spec->tick_size() * *tick_value));
    }
    add_instrument_texts(line, *spec);
    if (position.sl < kNoStop) {
        line.add("RSTAT", "NO_STOP");
        return;
    }
    const auto risk =
        context.account.risk_to_stop(context.market, *spec, position.side, liq, position.sl, position.lots);
    if (!risk) {
        line.add("RSTAT", "CALC_FAILED");
        return;
    }
    line.add("RISK", money_text(*risk)).add("RSTAT", "OK");
}

void add_resting_record(ReplyLine& line, const ReportContext& context, const RestingOrder& order) {
    const SymbolSpec* spec = context.market.find(order.symbol);
    const int digits = spec ? spec->digits : 5;
    line.token("REC");
    line.add("TICKET", order.ticket)
        .add("TYPE", resting_type(order.side))
        .add("SYMBOL", order.symbol)
        .add("LOTS", wire_number(order.lots))
        .add("VOL", wire_number(order.lots))
        .add("PRICE", price_text(order.price, digits))
        .add("SL", price_text(order.sl, digits))
        .add("TP", price_text(order.tp, digits))
        .add("TIME", broker_time_text(order.placed_ms))
        .add("COMMENT", order.comment)
        .add("MAGIC", order.magic);
    if (spec != nullptr) add_instrument_texts(line, *spec);
    line.add("RSTAT", "PENDING");
}

void add_order_probe(ReplyLine& line, const ReportContext& context, const SymbolSpec& spec,
                     const probe::Order& order) {
    const Quote quote = context.market.quote(spec);
    const double entry = order.side == Side::Buy ? quote.ask : quote.bid;
    line.add("OSIDE", bridge::wire_word(order.side))
        .add("OVOL", wire_number(order.lots))
        .add("OENTRY", price_text(entry, spec.digits));
    if (order.sl_points == 0) {
        line.add("ORISK_STAT", "NO_STOP");
        return;
    }
    const double direction = order.side == Side::Buy ? 1.0 : -1.0;
    const double sl = round_to_digits(entry - direction * order.sl_points * spec.point(), spec.digits);
    line.add("OSL", price_text(sl, spec.digits));
    const auto risk = context.account.risk_to_stop(context.market, spec, order.side, entry, sl, order.lots);
    if (!risk) {
        line.add("ORISK_STAT", "CALC_FAILED");
        return;
    }
    line.add("ORISK", money_text(*risk)).add("ORISK_STAT", "OK");
}

void add_modify_probe(ReplyLine& line, const ReportContext& context, const probe::Modify& change) {
    const auto& positions = context.account.positions();
    const auto position = std::find_if(positions.begin(), positions.end(),
                                       [&](const Position& p) { return p.ticket == change.ticket; });
    const auto& resting = context.account.resting_orders();
    const bool is_resting = std::any_of(resting.begin(), resting.end(),
                                        [&](const RestingOrder& o) { return o.ticket == change.ticket; });
    const SymbolSpec* spec = position != positions.end() ? context.market.find(position->symbol) : nullptr;
    line.add("MTARGET", position != positions.end() ? "FOUND" : (is_resting ? "PENDING" : "MISSING"))
        .add("MTICKET", change.ticket)
        .add("MNEW_SL", spec ? price_text(change.new_sl, spec->digits) : wire_number(change.new_sl));
    if (is_resting) {
        line.add("MRISK_STAT", "PENDING");
        return;
    }
    if (position == positions.end()) return;
    if (change.new_sl < kNoStop) {
        line.add("MRISK_STAT", "NO_STOP");
        return;
    }
    const auto risk = spec ? context.account.risk_to_stop(context.market, *spec, position->side,
                                                          closing_price(context.market.quote(*spec), position->side),
                                                          change.new_sl, position->lots)
                           : std::nullopt;
    if (!risk) {
        line.add("MRISK_STAT", "CALC_FAILED");
        return;
    }
    line.add("MRISK", money_text(*risk)).add("MRISK_STAT", "OK");
}

}  // namespace

std::string broker_time_text(std::int64_t unix_ms) {
    return civil_text(unix_ms + kBrokerOffsetSeconds * 1000, true);
}

ReplyLine account_reply(const ReportContext& context) {
    const auto& identity = context.account.identity();
    ReplyLine line = ok_line("ACCOUNT", context);
    line.add("SERVER", identity.server)
        .add("PLATFORM", identity.platform)
        .add("CURRENCY", identity.currency)
        .add("COMPANY", identity.company);
    add_account_figures(line, context);
    line.add("CAPS", kCapabilities).add("TIME", broker_seconds(context.now_ms));
    return line;
}

ReplyLine positions_reply(const ReportContext& context, bridge::PositionFilter filter,
                          const std::optional<std::string>& symbol) {
    auto matches = [&symbol](const std::string& name) { return !symbol || *symbol == name; };
    std::vector<const Position*> open;
    std::vector<const RestingOrder*> resting;
    if (filter != bridge::PositionFilter::Pending) {
        for (const auto& p : context.account.positions()) {
            if (matches(p.symbol)) open.push_back(&p);
        }
    }
    if (filter != bridge::PositionFilter::Open) {
        for (const auto& o : context.account.resting_orders()) {
            if (matches(o.symbol)) resting.push_back(&o);
        }
    }
    const std::string_view state = filter == bridge::PositionFilter::All    ? "ALL"
                                   : filter == bridge::PositionFilter::Open ? "OPEN"
                                                                            : "PENDING";
    ReplyLine line = ok_line("POSITIONS", context);
    line.add("STATE", state)
        .add("FILTER", symbol.value_or("ALL"))
        .add("COUNT", static_cast<std::int64_t>(open.size() + resting.size()) + context.count_offset);
    for (const Position* p : open) add_position_record(line, context, *p);
    for (const RestingOrder* o : resting) add_resting_record(line, context, *o);
    return line;
}

ReplyLine quote_reply(const ReportContext& context, const SymbolSpec& spec) {
    ReplyLine line = ok_line("QUOTE", context);
    line.add("SYMBOL", spec.name).add("TIME", context.market.quote(spec).time);
    add_quote_fields(line, context, spec);
    return line;
}

ReplyLine snapshot_reply(const ReportContext& context, const SymbolSpec& spec, const bridge::SnapshotProbe& probe) {
    const auto& positions = context.account.positions();
    const auto& resting = context.account.resting_orders();
    ReplyLine line = ok_line("SNAPSHOT", context);
    line.add("SYMBOL", spec.name);
    add_account_figures(line, context);
    line.add("CAPS", kCapabilities)
        .add("SNAP_TIME", broker_seconds(context.now_ms))
        .add("MARKET_COUNT", static_cast<std::int64_t>(positions.size()) + context.count_offset)
        .add("PENDING_COUNT", static_cast<std::int64_t>(resting.size()));

    line.token("QUOTE");
    add_quote_fields(line, context, spec);
    if (const auto* order = std::get_if<probe::Order>(&probe)) add_order_probe(line, context, spec, *order);
    if (const auto* change = std::get_if<probe::Modify>(&probe)) add_modify_probe(line, context, *change);

    line.token("POSITIONS");
    line.add("COUNT", static_cast<std::int64_t>(positions.size() + resting.size()) + context.count_offset);
    for (const auto& p : positions) add_position_record(line, context, p);
    for (const auto& o : resting) add_resting_record(line, context, o);
    return line;
}

ReplyLine bars_reply(const ReportContext& context, const SymbolSpec& spec, std::string_view timeframe,
                     std::int64_t timeframe_s, std::uint32_t count, std::uint32_t shift, std::uint64_t seed) {
    const auto bars = make_bars(spec, context.market.quote(spec).bid, timeframe_s, count, shift,
                                broker_seconds(context.now_ms), seed);
    ReplyLine line = ok_line("BARS", context);
    line.add("SYMBOL", spec.name)
        .add("TIMEFRAME", timeframe)
        .add("TOTAL", kBarsAvailable)
        .add("SHIFT", shift)
        .add("COUNT", static_cast<std::int64_t>(bars.size()));
    for (const auto& bar : bars) {
        line.token("REC");
        line.add("TIME", civil_text(bar.time * 1000, false))
            .add("OPEN", price_text(bar.open, spec.digits))
            .add("HIGH", price_text(bar.high, spec.digits))
            .add("LOW", price_text(bar.low, spec.digits))
            .add("CLOSE", price_text(bar.close, spec.digits))
            .add("VOLUME", bar.volume);
    }
    return line;
}

ReplyLine history_reply(const ReportContext& context, std::uint32_t days, const std::optional<std::string>& symbol) {
    const std::int64_t since_ms = context.now_ms - static_cast<std::int64_t>(days) * 86'400'000;
    const bool mt5 = context.account.identity().platform == "MT5";
    std::vector<const ClosedDeal*> deals;
    for (const auto& deal : context.account.history()) {
        if (deal.close_ms >= since_ms && (!symbol || *symbol == deal.symbol)) deals.push_back(&deal);
    }
    ReplyLine line = ok_line("HISTORY", context);
    line.add("CAPS", kCapabilities)
        .add("DAYS", days)
        .add("FILTER", symbol.value_or("ALL"))
        .add("COUNT", static_cast<std::int64_t>(deals.size()));
    for (const ClosedDeal* deal : deals) {
        const SymbolSpec* spec = context.market.find(deal->symbol);
        const int digits = spec ? spec->digits : 5;
        // MetaTrader 5 keys a closing piece by its deal; MetaTrader 4 by the
        // order ticket, which a partial close leaves to the part still open.
        const std::int64_t ticket = mt5 || !deal->position_closed ? deal->deal : deal->position;
        line.token("REC");
        line.add("TICKET", ticket)
            .add("TYPE", bridge::wire_word(deal->side))
            .add("TIME", broker_time_text(deal->open_ms))
            .add("CLOSE_TIME", broker_time_text(deal->close_ms))
            .add("POS_STATE", deal->position_closed ? "closed" : "open")
            .add("SYMBOL", deal->symbol)
            .add("LOTS", wire_number(deal->lots))
            .add("PRICE", price_text(deal->open_price, digits))
            .add("CLOSE_PRICE", price_text(deal->close_price, digits))
            .add("SL", price_text(deal->sl, digits))
            .add("TP", price_text(deal->tp, digits))
            .add("PROFIT", money_text(deal->profit))
            .add("SWAP", "0.00")
            .add("COMMISSION", "0.00")
            .add("COMMENT", deal->comment)
            .add("MAGIC", deal->magic)
            .add("POSITION_ID", deal->position);
        if (mt5) line.add("DEAL", deal->deal);
    }
    return line;
}

ReplyLine symbols_reply(const ReportContext& context, std::uint32_t start, std::uint32_t count) {
    const auto& symbols = context.market.symbols();
    ReplyLine line = ok_line("SYMBOLS", context);
    line.add("TOTAL", static_cast<std::int64_t>(symbols.size())).add("START", start);
    const std::size_t first = std::min<std::size_t>(start, symbols.size());
    const std::size_t last = std::min<std::size_t>(first + count, symbols.size());
    for (std::size_t i = first; i < last; ++i) {
        const auto& spec = symbols[i];
        line.token("REC");
        line.add("SYMBOL", spec.name)
            .add("DESC", spec.description)
            .add("PATH", spec.path)
            .add("BASE", spec.base)
            .add("PROFIT_CCY", spec.profit_ccy)
            .add("MW", "1")
            .add("TRADE", "4")
            .add("DIGITS", spec.digits);
    }
    return line;
}

std::string tick_line(const ReportContext& context, const SymbolSpec& spec) {
    const Quote quote = context.market.quote(spec);
    ReplyLine line = ReplyLine::ok("TICK");
    line.add("ACCOUNT", context.account.identity().login)
        .add("SYMBOL", spec.name)
        .add("BID", price_text(quote.bid, spec.digits))
        .add("ASK", price_text(quote.ask, spec.digits))
        .add("TIME", quote.time);
    return line.text();
}

}  // namespace vostrel::ea_sim
