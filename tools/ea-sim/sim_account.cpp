#include "tools/ea-sim/sim_account.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/number_text.hpp"

namespace vostrel::ea_sim {

namespace {

// Volumes are compared and stepped with this slack so that 0.3 lots read
// from text count as three steps of 0.1.
constexpr double kLotSlack = 1e-9;
// A limit order placed by the "placed" fill rests this far from the market.
constexpr int kRestingDistancePoints = 20;

double direction(Side side) { return side == Side::Buy ? 1.0 : -1.0; }

double round_lots(double lots) { return std::round(lots * 1e8) / 1e8; }

// The price a position of this side closes at now.
double closing_price(const Quote& quote, Side side) { return side == Side::Buy ? quote.bid : quote.ask; }

// `reference` is the price the position would close at (a resting order's own price).
Result<void> check_stops(const SymbolSpec& spec, Side side, double reference, double sl, double tp) {
    // Stops must lie on the losing side and targets on the winning side of
    // the closing price, each at least the stop level away from it.
    const double gap = spec.stop_level * spec.point() - spec.point() / 2.0;
    const double dir = direction(side);
    const bool sl_ok = sl == 0.0 || (sl > 0.0 && (reference - sl) * dir > 0.0 && (reference - sl) * dir >= gap);
    const bool tp_ok = tp == 0.0 || (tp > 0.0 && (tp - reference) * dir > 0.0 && (tp - reference) * dir >= gap);
    if (sl_ok && tp_ok) return {};
    return fail("STOPS_ERROR", "130 invalid stops");
}

}  // namespace

std::string_view resting_type(Side side) { return side == Side::Buy ? "BUYLIMIT" : "SELLLIMIT"; }

std::string_view fill_state_word(FillState state) {
    switch (state) {
        case FillState::Filled: return "FILLED";
        case FillState::Partial: return "PARTIAL";
        case FillState::Placed: return "PLACED";
    }
    return "FILLED";
}

SimAccount::SimAccount(AccountIdentity identity, double balance, std::int64_t first_ticket)
    : identity_(std::move(identity)),
      balance_(balance),
      next_ticket_(first_ticket),
      next_deal_(first_ticket + 5'000'000) {}

double SimAccount::value_per_price_unit(const Market& market, const std::string& symbol) const {
    const SymbolSpec* spec = market.find(symbol);
    if (spec == nullptr) return 0.0;
    return market.tick_value(*spec, identity_.currency).value_or(0.0) / spec->tick_size();
}

double SimAccount::profit_of(const Market& market, const Position& position) const {
    const SymbolSpec* spec = market.find(position.symbol);
    if (spec == nullptr) return 0.0;
    const double price = closing_price(market.quote(*spec), position.side);
    return (price - position.open_price) * direction(position.side) *
           value_per_price_unit(market, position.symbol) * position.lots;
}

double SimAccount::floating_profit(const Market& market) const {
    double total = 0.0;
    for (const auto& position : positions_) total += profit_of(market, position);
    return total;
}

double SimAccount::equity(const Market& market) const { return balance_ + floating_profit(market); }

double SimAccount::margin(const Market& market) const {
    double total = 0.0;
    for (const auto& position : positions_) {
        const SymbolSpec* spec = market.find(position.symbol);
        if (spec == nullptr) continue;
        total += market.margin_per_lot(*spec, identity_.currency, identity_.leverage).value_or(0.0) * position.lots;
    }
    return total;
}

std::optional<double> SimAccount::risk_to_stop(const Market& market, const SymbolSpec& spec, Side side,
                                               double from_price, double stop, double lots) const {
    const auto tick_value = market.tick_value(spec, identity_.currency);
    if (!tick_value) return std::nullopt;
    const double distance = (from_price - stop) * direction(side);
    return std::max(distance, 0.0) / spec.tick_size() * *tick_value * lots;
}

Result<double> SimAccount::checked_lots(const SymbolSpec& spec, double lots) const {
    const double steps = lots / spec.lot_step;
    const bool on_step = std::abs(steps - std::round(steps)) < 1e-6;
    if (!std::isfinite(lots) || lots + kLotSlack < spec.lot_min || lots > spec.lot_max + kLotSlack || !on_step) {
        return fail("INVALID_VOLUME", fmt::format("131 invalid volume {}", wire_number(lots)));
    }
    return round_lots(std::round(steps) * spec.lot_step);
}

Result<OrderOutcome> SimAccount::place(const Market& market, const OrderRequest& request, FillMode mode,
                                       std::int64_t now_ms) {
    const SymbolSpec* spec = market.find(request.symbol);
    if (spec == nullptr) return fail("UNKNOWN_SYMBOL", fmt::format("4106 unknown symbol {}", request.symbol));
    const auto lots = checked_lots(*spec, request.lots);
    if (!lots) return std::unexpected(lots.error());

    const Quote quote = market.quote(*spec);
    const double dir = direction(request.side);
    const bool resting = mode.kind == FillMode::Kind::Placed;
    const double entry = resting ? round_to_digits((request.side == Side::Buy ? quote.ask : quote.bid) -
                                                       dir * kRestingDistancePoints * spec->point(),
                                                   spec->digits)
                                 : (request.side == Side::Buy ? quote.ask : quote.bid);
    const double sl = request.sl_points == 0
                          ? 0.0
                          : round_to_digits(entry - dir * request.sl_points * spec->point(), spec->digits);
    const double tp = request.tp_points == 0
                          ? 0.0
                          : round_to_digits(entry + dir * request.tp_points * spec->point(), spec->digits);
    const double reference = resting ? entry : closing_price(quote, request.side);
    if (auto stops = check_stops(*spec, request.side, reference, sl, tp); !stops) {
        return std::unexpected(stops.error());
    }

    OrderOutcome outcome;
    outcome.ticket = next_ticket_;
    outcome.lots = *lots;
    outcome.price = entry;
    outcome.sl = sl;
    outcome.tp = tp;

    if (resting) {
        resting_.push_back({next_ticket_++, spec->name, request.side, *lots, entry, sl, tp, now_ms, request.magic,
                            request.comment});
        outcome.state = FillState::Placed;
        outcome.remaining_lots = *lots;
        return outcome;
    }

    double filled = *lots;
    if (mode.kind == FillMode::Kind::Partial) {
        const double steps = std::floor(*lots * mode.fraction / spec->lot_step + kLotSlack);
        filled = std::max(round_lots(steps * spec->lot_step), spec->lot_min);
    }
    const auto margin_per_lot = market.margin_per_lot(*spec, identity_.currency, identity_.leverage);
    if (margin_per_lot && margin(market) + *margin_per_lot * filled > equity(market)) {
        return fail("NOT_ENOUGH_MONEY", "134 not enough money");
    }

    outcome.state = filled + kLotSlack < *lots ? FillState::Partial : FillState::Filled;
    outcome.filled_lots = std::min(filled, *lots);
    outcome.remaining_lots = round_lots(*lots - outcome.filled_lots);
    outcome.deal = next_deal_++;
    positions_.push_back({next_ticket_++, spec->name, request.side, outcome.filled_lots, entry, sl, tp, now_ms,
                          request.magic, request.comment});
    return outcome;
}

Result<ModifyOutcome> SimAccount::modify(const Market& market, std::int64_t ticket, std::optional<double> sl,
                                         std::optional<double> tp) {
    if ((sl && *sl < 0.0) || (tp && *tp < 0.0)) return fail("STOPS_ERROR", "130 invalid stops");
    auto apply = [&](auto& entry, double reference) -> Result<ModifyOutcome> {
        const SymbolSpec* spec = market.find(entry.symbol);
        if (spec == nullptr) return fail("UNKNOWN_SYMBOL", fmt::format("4106 unknown symbol {}", entry.symbol));
        const double new_sl = sl ? round_to_digits(*sl, spec->digits) : entry.sl;
        const double new_tp = tp ? round_to_digits(*tp, spec->digits) : entry.tp;
        if (auto stops = check_stops(*spec, entry.side, reference, new_sl, new_tp); !stops) {
            return std::unexpected(stops.error());
        }
        entry.sl = new_sl;
        entry.tp = new_tp;
        return ModifyOutcome{entry.ticket, entry.symbol, new_sl, new_tp};
    };
    for (auto& position : positions_) {
        if (position.ticket != ticket) continue;
        const SymbolSpec* spec = market.find(position.symbol);
        const double reference = spec ? closing_price(market.quote(*spec), position.side) : position.open_price;
        return apply(position, reference);
    }
    for (auto& order : resting_) {
        if (order.ticket == ticket) return apply(order, order.price);
    }
    return fail("INVALID_TICKET", fmt::format("4108 unknown ticket {}", ticket));
}

CloseOutcome SimAccount::close_lots(const Market& market, std::size_t index, double lots, double price,
                                    std::int64_t now_ms) {
    Position& position = positions_[index];
    const double profit = (price - position.open_price) * direction(position.side) *
                          value_per_price_unit(market, position.symbol) * lots;
    const double rounded_profit = std::round(profit * 100.0) / 100.0;
    balance_ += rounded_profit;

    const bool whole = lots + kLotSlack >= position.lots;
    CloseOutcome outcome{position.ticket, next_deal_++, lots, whole ? 0.0 : round_lots(position.lots - lots), price,
                         rounded_profit};
    history_.push_back({outcome.deal, position.ticket, position.symbol, position.side, lots, position.open_price,
                        price, position.sl, position.tp, position.open_ms, now_ms, rounded_profit, position.magic,
                        position.comment, whole});
    if (whole) {
        positions_.erase(positions_.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
        position.lots = outcome.remaining_lots;
    }
    return outcome;
}

Result<CloseOutcome> SimAccount::close_partial(const Market& market, std::int64_t ticket, double lots,
                                               std::int64_t now_ms) {
    const auto it = std::find_if(positions_.begin(), positions_.end(),
                                 [ticket](const Position& p) { return p.ticket == ticket; });
    if (it == positions_.end()) return fail("INVALID_TICKET", fmt::format("4108 unknown ticket {}", ticket));
    const SymbolSpec* spec = market.find(it->symbol);
    if (spec == nullptr) return fail("UNKNOWN_SYMBOL", fmt::format("4106 unknown symbol {}", it->symbol));
    if (!std::isfinite(lots) || lots <= 0.0) {
        return fail("INVALID_VOLUME", fmt::format("131 invalid volume {}", wire_number(lots)));
    }
    double to_close = it->lots;
    if (lots + kLotSlack < it->lots) {
        // Closing only some of it: whole steps, and both parts at least the minimum volume.
        to_close = round_lots(std::floor(lots / spec->lot_step + kLotSlack) * spec->lot_step);
        if (to_close + kLotSlack < spec->lot_min || it->lots - to_close + kLotSlack < spec->lot_min) {
            return fail("INVALID_VOLUME", fmt::format("131 invalid volume {}", wire_number(lots)));
        }
    }
    const double price = closing_price(market.quote(*spec), it->side);
    return close_lots(market, static_cast<std::size_t>(it - positions_.begin()), to_close, price, now_ms);
}

CloseAllOutcome SimAccount::close_all(const Market& market, const std::optional<std::string>& symbol,
                                      CloseScope scope, std::int64_t now_ms) {
    CloseAllOutcome outcome;
    auto matches = [&symbol](const std::string& name) { return !symbol || *symbol == name; };
    if (scope != CloseScope::Pending) {
        for (std::size_t i = positions_.size(); i-- > 0;) {
            if (!matches(positions_[i].symbol)) continue;
            const SymbolSpec* spec = market.find(positions_[i].symbol);
            const double price =
                spec ? closing_price(market.quote(*spec), positions_[i].side) : positions_[i].open_price;
            close_lots(market, i, positions_[i].lots, price, now_ms);
            ++outcome.closed;
        }
    }
    if (scope != CloseScope::Open) {
        const auto before = resting_.size();
        std::erase_if(resting_, [&matches](const RestingOrder& order) { return matches(order.symbol); });
        outcome.cancelled = static_cast<int>(before - resting_.size());
    }
    return outcome;
}

std::vector<std::string> SimAccount::on_prices(const Market& market, std::int64_t now_ms) {
    std::vector<std::string> events;
    for (std::size_t i = 0; i < resting_.size();) {
        const RestingOrder order = resting_[i];
        const SymbolSpec* spec = market.find(order.symbol);
        const Quote quote = spec ? market.quote(*spec) : Quote{};
        const bool reached = spec != nullptr && (order.side == Side::Buy ? quote.ask <= order.price
                                                                              : quote.bid >= order.price);
        if (!reached) {
            ++i;
            continue;
        }
        resting_.erase(resting_.begin() + static_cast<std::ptrdiff_t>(i));
        positions_.push_back({order.ticket, order.symbol, order.side, order.lots, order.price, order.sl, order.tp,
                              now_ms, order.magic, order.comment});
        events.push_back(fmt::format("resting order #{} filled: {} {} {} at {}", order.ticket,
                                     bridge::wire_word(order.side), wire_number(order.lots), order.symbol,
                                     wire_number(order.price)));
    }
    for (std::size_t i = positions_.size(); i-- > 0;) {
        const Position& position = positions_[i];
        const SymbolSpec* spec = market.find(position.symbol);
        if (spec == nullptr) continue;
        const double price = closing_price(market.quote(*spec), position.side);
        const double dir = direction(position.side);
        const bool stop_hit = position.sl > 0.0 && (price - position.sl) * dir <= 0.0;
        const bool target_hit = position.tp > 0.0 && (price - position.tp) * dir >= 0.0;
        if (!stop_hit && !target_hit) continue;
        const auto ticket = position.ticket;
        const auto outcome = close_lots(market, i, position.lots, price, now_ms);
        events.push_back(fmt::format("#{} closed by its {} at {} (profit {:.2f})", ticket,
                                     stop_hit ? "stop" : "target", wire_number(price), outcome.profit));
    }
    return events;
}

}  // namespace vostrel::ea_sim
