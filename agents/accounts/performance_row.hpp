#pragma once
// One closed trade as the performance views list it: always the same 22
// keys in the same order, an absent value or a number that is not finite
// written as null. Rows are appended straight into the document's text.

#include <cstdint>
#include <optional>
#include <string>

namespace vostrel::accounts {

struct PerformanceTradeRow {
    std::int64_t id = 0;
    std::int64_t ticket = 0;
    std::int64_t account_id = 0;
    std::string symbol;
    std::string side;
    std::string origin;
    double lots = 0.0;
    double open_price = 0.0;
    double close_price = 0.0;
    std::int64_t open_ms = 0;
    std::int64_t close_ms = 0;
    double hours = 0.0;
    double net = 0.0;
    std::optional<double> pct;
    std::optional<double> r;
    std::optional<std::string> playbook;
    std::optional<std::uint32_t> playbook_version;
    std::optional<std::string> compliance;
    std::optional<std::string> strategy_name;
    std::optional<std::string> strategy_kind;
    std::optional<std::string> strategy_version;
    std::optional<std::string> attribution;
};

// Hours open, from max(close - open, 0), rounded half away from zero to 0.01.
double trade_hours(std::int64_t open_ms, std::int64_t close_ms);
// Rounded half away from zero to 0.01.
double to_cents(double value);

// Appends the row as one compact JSON object.
void write_performance_trade_row(const PerformanceTradeRow& row, std::string& out);

}  // namespace vostrel::accounts
