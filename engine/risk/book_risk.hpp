#pragma once
// The open book of the connected account valued in account currency from one
// terminal snapshot. The terminal measures each position's loss to its stop;
// this code never converts currencies or prices a risk itself. It sorts the
// rows, keeps pending orders apart, spreads each measured risk over the
// currency held long and the one held short, totals what is known and lists
// what is not measured and why.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bridge/wire_request.hpp"
#include "engine/bridge/wire_snapshot.hpp"
#include "engine/risk/currency_attribution.hpp"

namespace vostrel::risk {

// The terminal's verdict on one measured risk.
enum class RiskClass {
    Measured = 0,
    NoStop = 1,
    CalcFailed = 2,
    Unsupported = 3,
    Invalid = 4,
    Pending = 5,
    NotSent = 6,  // an Expert Advisor too old to measure
};

RiskClass risk_class_of(bridge::RiskStatus status);
// Why a risk of this class is absent, e.g. "has no stop"; empty for Measured.
std::string_view unmeasured_reason(RiskClass risk_class);

struct PositionRisk {
    std::optional<std::int64_t> ticket;  // absent for the prospective order
    std::string symbol;
    std::string kind;                    // the terminal's TYPE
    std::optional<bridge::Side> side;
    std::optional<double> volume;
    std::optional<double> risk;          // loss to the stop, account currency
    std::optional<std::string> unmeasured;
    CurrencyAttribution attribution;
    std::optional<std::string> long_ccy;
    std::optional<std::string> short_ccy;
    friend bool operator==(const PositionRisk&, const PositionRisk&) = default;
};

struct RiskBucket {
    std::string currency;
    std::string direction;  // "long" or "short"
    double amount = 0.0;
    std::optional<double> pct;
    friend bool operator==(const RiskBucket&, const RiskBucket&) = default;
};

struct UnmeasuredItem {
    std::optional<std::int64_t> ticket;
    std::string symbol;
    std::string reason;
    friend bool operator==(const UnmeasuredItem&, const UnmeasuredItem&) = default;
};

struct AttributionItem {
    std::optional<std::int64_t> ticket;
    std::string symbol;
    std::string reason;
    std::optional<double> risk;
    friend bool operator==(const AttributionItem&, const AttributionItem&) = default;
};

struct PendingOrderItem {
    std::optional<std::int64_t> ticket;
    std::string symbol;
    std::string kind;
    friend bool operator==(const PendingOrderItem&, const PendingOrderItem&) = default;
};

struct BookRisk {
    std::string account;
    double equity = 0.0;
    bool capability = false;  // the terminal measures positions ("RISK1")
    bool complete = true;
    std::optional<std::string> incomplete;
    std::optional<std::int64_t> snap_time;
    std::int64_t measured_at_ms = 0;
    std::vector<PositionRisk> positions;  // market rows in snapshot order
    // Derived from `positions` by recompute_book_totals:
    double total_known = 0.0;
    std::optional<double> total_pct;
    std::map<std::string, double> long_risk;   // ordered by currency code
    std::map<std::string, double> short_risk;
    std::vector<RiskBucket> buckets;
    std::vector<UnmeasuredItem> unknown;
    std::vector<AttributionItem> outside;
    std::vector<AttributionItem> unmapped;
    std::vector<PendingOrderItem> pending;  // kept apart; they carry no risk
    friend bool operator==(const BookRisk&, const BookRisk&) = default;
};

// True exactly for the six pending order types ("BUYSTOP", "SELLLIMIT", ...).
bool is_pending_order_type(std::string_view type);

// "has a stale quote ({m} min old; its market may be closed)" when both
// times are known and the quote is 901 seconds or more older.
std::optional<std::string> stale_quote_reason(std::optional<std::int64_t> snap_time,
                                              std::optional<std::int64_t> quote_time);

BookRisk value_open_positions(const bridge::TerminalSnapshot& snapshot, std::int64_t measured_at_ms);

// A copy of the book with the order about to be sent added as a row, valued
// from the terminal's measurement of it in the snapshot.
BookRisk add_order_measurement(const BookRisk& book, const bridge::TerminalSnapshot& snapshot,
                               bridge::Side side, double lots);

// Rebuilds totals, currency maps, buckets and the unmeasured and
// attribution lists from the rows.
void recompute_book_totals(BookRisk& book);

}  // namespace vostrel::risk
