#include "engine/risk/cap_measures.hpp"

#include <fmt/format.h>

namespace vostrel::risk {

namespace {

constexpr std::string_view update_hint = "update Corvale from the app (2.24 or newer reports it)";

cap_measure::Unknown unknown(std::string reason) { return {std::move(reason)}; }

cap_measure::Unknown no_contract_data(const bridge::TerminalSnapshot& snapshot) {
    return unknown(fmt::format("MetaTrader sent no contract data for {}; {}", snapshot.symbol, update_hint));
}

bool is_open_position(const bridge::SnapshotRow& row) { return row.type == "BUY" || row.type == "SELL"; }

}  // namespace

CapMeasure margin_pct_after(const bridge::TerminalSnapshot& snapshot, double lots) {
    if (!(snapshot.equity > 0.0)) return unknown("the account equity isn't known");
    if (!snapshot.quote) return no_contract_data(snapshot);
    if (!snapshot.margin) {
        return unknown(fmt::format("MetaTrader didn't report the margin in use; {}", update_hint));
    }
    if (!snapshot.quote->margin_per_lot) {
        return unknown(fmt::format(
            "MetaTrader didn't report the margin for one lot of {} (the market may be closed); {}",
            snapshot.symbol, update_hint));
    }
    const double margin_after = lots * *snapshot.quote->margin_per_lot + *snapshot.margin;
    return cap_measure::Known{margin_after / snapshot.equity * 100.0};
}

CapMeasure notional_multiple_after(const bridge::TerminalSnapshot& snapshot, double lots) {
    if (!(snapshot.equity > 0.0)) return unknown("the account equity isn't known");
    double open_notional = 0.0;
    int missing = 0;
    for (const auto& row : snapshot.positions) {
        if (!is_open_position(row)) continue;
        // A zero value is believable only for a row without lots.
        const bool has_value = row.notional && (*row.notional > 0.0 || row.lots <= 0.0);
        if (has_value) {
            open_notional += *row.notional;
        } else {
            ++missing;
        }
    }
    if (!snapshot.quote) return no_contract_data(snapshot);
    if (!snapshot.bid && !snapshot.ask) {
        return unknown(fmt::format("there's no live price for {}", snapshot.symbol));
    }
    const double price = snapshot.ask ? *snapshot.ask : *snapshot.bid;
    const auto& quote = *snapshot.quote;
    if (!(quote.tick_size > 0.0) || !(price > 0.0) || !(quote.tick_value > 0.0)) {
        return unknown(fmt::format("MetaTrader didn't report {}'s tick value", snapshot.symbol));
    }
    const double order_notional = lots * price * quote.tick_value / quote.tick_size;
    const double multiple = (open_notional + order_notional) / snapshot.equity;
    if (missing > 0) {
        return cap_measure::Partial{
            multiple, fmt::format("{} open position(s) have no value (notional) from MetaTrader; {}", missing,
                                  update_hint)};
    }
    return cap_measure::Known{multiple};
}

}  // namespace vostrel::risk
