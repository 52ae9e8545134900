#include "engine/risk/in_flight_merge.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/number_text.hpp"
#include "engine/risk/order_sizing.hpp"
#include "engine/risk/symbol_match.hpp"

namespace vostrel::risk {

namespace {

constexpr std::size_t listed_orders = 3;

bool listed_as_open(const bridge::TerminalSnapshot& snapshot, std::int64_t ticket) {
    return std::any_of(snapshot.positions.begin(), snapshot.positions.end(),
                       [&](const bridge::SnapshotRow& row) { return row.is_market && row.ticket == ticket; });
}

std::optional<double> order_risk(const engine::InFlightOrder& order, const bridge::SnapshotQuote* quote) {
    if (order.risk) return order.risk;
    if (quote == nullptr || order.stop_points == 0) return std::nullopt;
    return stop_loss_money(*quote, order.lots, order.stop_points);
}

std::optional<double> order_margin(const engine::InFlightOrder& order, const bridge::SnapshotQuote* quote) {
    if (order.margin) return order.margin;
    if (quote == nullptr || !quote->margin_per_lot) return std::nullopt;
    return *quote->margin_per_lot * order.lots;
}

std::optional<double> order_notional(const engine::InFlightOrder& order, const bridge::SnapshotQuote* quote,
                                     const bridge::TerminalSnapshot& snapshot) {
    if (order.notional) return order.notional;
    if (quote == nullptr) return std::nullopt;
    const std::optional<double> price = snapshot.ask ? snapshot.ask : snapshot.bid;
    if (!price || !(*price > 0.0) || !(quote->tick_size > 0.0) || !(quote->tick_value > 0.0)) return std::nullopt;
    return *price * order.lots * quote->tick_value / quote->tick_size;
}

bridge::SnapshotRow position_of(const engine::InFlightOrder& order, std::int64_t ticket,
                                const bridge::TerminalSnapshot& snapshot) {
    const bool same = same_symbol(order.symbol, snapshot.symbol);
    const bridge::SnapshotQuote* quote = same && snapshot.quote ? &*snapshot.quote : nullptr;
    bridge::SnapshotRow row;
    row.ticket = ticket;
    row.is_market = true;
    row.side = order.side == "SELL" ? bridge::Side::Sell : bridge::Side::Buy;
    row.type = std::string(bridge::wire_word(*row.side));
    row.symbol = order.symbol;
    row.lots = order.lots;
    row.risk = order_risk(order, quote);
    row.risk_status = row.risk ? bridge::RiskStatus::Ok : bridge::RiskStatus::Invalid;
    row.notional = order_notional(order, quote, snapshot);
    const bool no_currencies =
        order.base.empty() && order.profit.empty() && order.margin_ccy.empty() && order.calc.empty();
    if (no_currencies && same) {
        row.base_ccy = snapshot.base_ccy;
        row.profit_ccy = snapshot.profit_ccy;
        row.margin_ccy = snapshot.margin_ccy;
        row.calc = snapshot.calc;
    } else {
        row.base_ccy = order.base;
        row.profit_ccy = order.profit;
        row.margin_ccy = order.margin_ccy;
        row.calc = order.calc;
    }
    return row;
}

}  // namespace

MergedSnapshot merge_in_flight_orders(const bridge::TerminalSnapshot& snapshot,
                                      const std::vector<engine::InFlightOrder>& recent,
                                      const std::optional<LimitedLiveCap>& cap) {
    MergedSnapshot merged{snapshot, cap, {}};
    std::int64_t next_synthetic = -1;
    for (const auto& order : recent) {
        if (!order.account.empty() && !snapshot.account.empty() && order.account != snapshot.account) continue;
        if (order.ticket && listed_as_open(snapshot, *order.ticket)) continue;
        const std::int64_t ticket = order.ticket ? *order.ticket : next_synthetic--;
        const bridge::SnapshotQuote* quote =
            same_symbol(order.symbol, snapshot.symbol) && snapshot.quote ? &*snapshot.quote : nullptr;
        merged.snapshot.positions.push_back(position_of(order, ticket, snapshot));
        if (order.kind != engine::InFlightClass::DoneRecently) {
            const auto margin = order_margin(order, quote);
            auto& in_use = merged.snapshot.margin;
            in_use = in_use && margin ? std::optional(*in_use + *margin) : std::nullopt;
        }
        if (merged.cap && order.cap == merged.cap->label) {
            auto& tickets = merged.cap->tickets;
            if (std::find(tickets.begin(), tickets.end(), ticket) == tickets.end()) tickets.push_back(ticket);
        }
        merged.added.push_back(order);
    }
    return merged;
}

std::string in_flight_note(const std::vector<engine::InFlightOrder>& added) {
    if (added.empty()) return {};
    std::string list;
    for (std::size_t i = 0; i < added.size() && i < listed_orders; ++i) {
        if (i > 0) list += ", ";
        list += fmt::format("{} {} {}", added[i].side, decimal_sentence_text(added[i].lots), added[i].symbol);
    }
    const std::string more =
        added.size() > listed_orders ? fmt::format(" and {} more", added.size() - listed_orders) : std::string();
    return fmt::format(" (counting {} order(s) sent moments ago that MetaTrader hasn't listed yet: {}{})",
                       added.size(), list, more);
}

std::uint32_t count_cap_positions(const std::vector<bridge::SnapshotRow>& positions, const LimitedLiveCap& cap) {
    const auto counted = std::count_if(positions.begin(), positions.end(), [&](const bridge::SnapshotRow& row) {
        return row.is_market && row.ticket &&
               std::find(cap.tickets.begin(), cap.tickets.end(), *row.ticket) != cap.tickets.end();
    });
    return static_cast<std::uint32_t>(counted);
}

}  // namespace vostrel::risk
