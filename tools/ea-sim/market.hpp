#pragma once
// The simulated price feed: one bid per symbol that wanders by a seeded
// random walk, the ask a spread above it, and the currency conversions the
// account needs to value positions in its own currency.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ea-sim/symbols.hpp"

namespace vostrel::ea_sim {

// The broker's server clock runs at UTC+2, as most MetaTrader servers do, so
// every time the terminal reports is this far ahead of UTC.
inline constexpr std::int64_t kBrokerOffsetSeconds = 7200;

// Unix milliseconds to the broker clock's seconds.
std::int64_t broker_seconds(std::int64_t unix_ms);

struct Quote {
    double bid = 0.0;
    double ask = 0.0;
    std::int64_t time = 0;  // broker seconds of the last change
};

class Market {
public:
    Market(std::vector<SymbolSpec> symbols, std::uint64_t seed, std::int64_t now_ms);

    const std::vector<SymbolSpec>& symbols() const { return symbols_; }
    // Symbol names match exactly, as in the terminal.
    const SymbolSpec* find(std::string_view name) const;
    // The symbol must be one of symbols().
    Quote quote(const SymbolSpec& spec) const;

    // Moves every bid by one random step scaled to the time since the last move.
    void advance_to(std::int64_t now_ms);
    // Puts a bid where a test or a demo wants it (rounded to the symbol's digits).
    void set_bid(std::string_view name, double bid, std::int64_t now_ms);

    // How many units of `to` one unit of `from` is worth, through a direct
    // pair, an inverse one or a cross over USD; nothing when no pair links them.
    std::optional<double> rate(std::string_view from, std::string_view to) const;
    // Value of one tick of one lot in `account_ccy`; nothing without a rate.
    std::optional<double> tick_value(const SymbolSpec& spec, std::string_view account_ccy) const;
    // Margin of one lot in `account_ccy` at `leverage`; nothing without a rate.
    std::optional<double> margin_per_lot(const SymbolSpec& spec, std::string_view account_ccy,
                                         double leverage) const;

private:
    std::size_t index_of(const SymbolSpec& spec) const;
    std::optional<double> mid(std::string_view base, std::string_view quote) const;

    std::vector<SymbolSpec> symbols_;
    std::vector<Quote> quotes_;
    std::mt19937_64 random_;
    std::int64_t last_move_ms_;
};

// A price rounded to the symbol's digits.
double round_to_digits(double price, int digits);

}  // namespace vostrel::ea_sim
