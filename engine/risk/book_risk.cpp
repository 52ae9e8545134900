#include "engine/risk/book_risk.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

namespace vostrel::risk {

namespace {

constexpr std::int64_t stale_after_seconds = 901;
constexpr double lots_tolerance = 0.000000001;

std::optional<bridge::Side> side_of_type(std::string_view type) {
    if (type == "BUY") return bridge::Side::Buy;
    if (type == "SELL") return bridge::Side::Sell;
    return std::nullopt;
}

void set_exposure(PositionRisk& row) {
    const auto exposure = exposure_currencies(row.attribution, row.side);
    row.long_ccy = exposure ? std::optional(exposure->long_ccy) : std::nullopt;
    row.short_ccy = exposure ? std::optional(exposure->short_ccy) : std::nullopt;
}

// The measured risk, or why there is none.
void set_measurement(PositionRisk& row, RiskClass risk_class, std::optional<double> risk,
                     const std::optional<std::string>& stale) {
    if (risk_class != RiskClass::Measured) {
        row.unmeasured = std::string(unmeasured_reason(risk_class));
    } else if (!risk) {
        row.unmeasured = std::string(unmeasured_reason(RiskClass::Invalid));
    } else if (stale) {
        row.unmeasured = stale;
    } else {
        row.risk = risk;
    }
}

std::optional<double> share_of_equity(double amount, double equity) {
    if (!std::isfinite(equity) || equity <= 0.0) return std::nullopt;
    return amount / equity * 100.0;
}

PositionRisk value_row(const bridge::TerminalSnapshot& snapshot, const bridge::SnapshotRow& source) {
    PositionRisk row;
    row.ticket = source.ticket;
    row.symbol = source.symbol;
    row.kind = source.type;
    row.side = side_of_type(source.type);
    row.volume = source.vol ? source.vol : std::optional(source.lots);
    row.attribution = instrument_currencies(source.base_ccy, source.profit_ccy, source.calc);
    if (!row.side) {
        row.unmeasured = fmt::format("is an unrecognised position type `{}`", source.type);
        return row;
    }
    set_measurement(row, risk_class_of(source.risk_status), source.risk,
                    stale_quote_reason(snapshot.snap_time, source.qtime));
    set_exposure(row);
    return row;
}

}  // namespace

RiskClass risk_class_of(bridge::RiskStatus status) {
    switch (status) {
        case bridge::RiskStatus::Ok: return RiskClass::Measured;
        case bridge::RiskStatus::NoStop: return RiskClass::NoStop;
        case bridge::RiskStatus::CalcFailed: return RiskClass::CalcFailed;
        case bridge::RiskStatus::Unsupported: return RiskClass::Unsupported;
        case bridge::RiskStatus::Invalid: return RiskClass::Invalid;
        case bridge::RiskStatus::Pending: return RiskClass::Pending;
        case bridge::RiskStatus::Missing: return RiskClass::NotSent;
    }
    return RiskClass::Invalid;
}

std::string_view unmeasured_reason(RiskClass risk_class) {
    switch (risk_class) {
        case RiskClass::Measured: return "";
        case RiskClass::NoStop: return "has no stop";
        case RiskClass::CalcFailed: return "could not be valued by the terminal";
        case RiskClass::Unsupported: return "is an instrument the terminal can't value";
        case RiskClass::Invalid: return "has missing or invalid data from the terminal";
        case RiskClass::Pending: return "is a pending order";
        case RiskClass::NotSent: return "was not measured (Corvale older than 3.03)";
    }
    return "has missing or invalid data from the terminal";
}

bool is_pending_order_type(std::string_view type) {
    constexpr std::array<std::string_view, 6> pending = {"BUYSTOP",  "BUYLIMIT",     "SELLSTOP",
                                                         "SELLLIMIT", "BUYSTOPLIMIT", "SELLSTOPLIMIT"};
    return std::find(pending.begin(), pending.end(), type) != pending.end();
}

std::optional<std::string> stale_quote_reason(std::optional<std::int64_t> snap_time,
                                              std::optional<std::int64_t> quote_time) {
    if (!snap_time || !quote_time) return std::nullopt;
    const std::int64_t age = *snap_time - *quote_time;
    if (age < stale_after_seconds) return std::nullopt;
    return fmt::format("has a stale quote ({} min old; its market may be closed)", age / 60);
}

BookRisk value_open_positions(const bridge::TerminalSnapshot& snapshot, std::int64_t measured_at_ms) {
    BookRisk book;
    book.snap_time = snapshot.snap_time;
    book.account = snapshot.account;
    book.equity = snapshot.equity;
    book.measured_at_ms = measured_at_ms;
    book.incomplete = snapshot.problem;
    book.complete = !snapshot.problem.has_value();
    book.capability = std::find(snapshot.caps.begin(), snapshot.caps.end(), "RISK1") != snapshot.caps.end();
    for (const auto& source : snapshot.positions) {
        if (is_pending_order_type(source.type)) {
            book.pending.push_back({source.ticket, source.symbol, source.type});
            continue;
        }
        book.positions.push_back(value_row(snapshot, source));
    }
    recompute_book_totals(book);
    return book;
}

BookRisk add_order_measurement(const BookRisk& book, const bridge::TerminalSnapshot& snapshot,
                               bridge::Side side, double lots) {
    BookRisk result = book;
    PositionRisk row;
    row.symbol = snapshot.symbol;
    row.kind = std::string(bridge::wire_word(side));
    row.side = side;
    row.attribution = instrument_currencies(snapshot.base_ccy, snapshot.profit_ccy, snapshot.calc);
    const auto& check = snapshot.order_check;
    row.volume = check && check->vol ? check->vol : std::optional(lots);
    if (!check) {
        row.unmeasured = "was not measured by the terminal";
    } else if (check->side != side || !check->vol || *check->vol > lots + lots_tolerance) {
        row.unmeasured = "got a measurement for a different order";
    } else {
        set_measurement(row, risk_class_of(check->status), check->risk,
                        stale_quote_reason(snapshot.snap_time, snapshot.quote_time));
    }
    set_exposure(row);
    result.positions.push_back(std::move(row));
    recompute_book_totals(result);
    return result;
}

void recompute_book_totals(BookRisk& book) {
    book.total_known = 0.0;
    book.long_risk.clear();
    book.short_risk.clear();
    book.unknown.clear();
    book.outside.clear();
    book.unmapped.clear();
    book.buckets.clear();
    for (const auto& row : book.positions) {
        if (row.risk) {
            book.total_known += *row.risk;
            if (row.long_ccy && row.short_ccy) {
                book.long_risk[*row.long_ccy] += *row.risk;
                book.short_risk[*row.short_ccy] += *row.risk;
            }
        } else {
            book.unknown.push_back({row.ticket, row.symbol, row.unmeasured.value_or("")});
        }
        if (const auto* outside = std::get_if<attribution::Outside>(&row.attribution)) {
            book.outside.push_back({row.ticket, row.symbol, outside->reason, row.risk});
        } else if (const auto* unknown = std::get_if<attribution::Unknown>(&row.attribution)) {
            book.unmapped.push_back({row.ticket, row.symbol, unknown->reason, row.risk});
        }
    }
    book.total_pct = share_of_equity(book.total_known, book.equity);
    for (const auto& [currency, amount] : book.long_risk) {
        book.buckets.push_back({currency, "long", amount, share_of_equity(amount, book.equity)});
    }
    for (const auto& [currency, amount] : book.short_risk) {
        book.buckets.push_back({currency, "short", amount, share_of_equity(amount, book.equity)});
    }
}

}  // namespace vostrel::risk
