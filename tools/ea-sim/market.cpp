#include "tools/ea-sim/market.hpp"

#include <algorithm>
#include <cmath>

namespace vostrel::ea_sim {

std::int64_t broker_seconds(std::int64_t unix_ms) {
    return unix_ms / 1000 + kBrokerOffsetSeconds;
}

double round_to_digits(double price, int digits) {
    const double scale = std::pow(10.0, digits);
    return std::round(price * scale) / scale;
}

Market::Market(std::vector<SymbolSpec> symbols, std::uint64_t seed, std::int64_t now_ms)
    : symbols_(std::move(symbols)), random_(seed), last_move_ms_(now_ms) {
    quotes_.reserve(symbols_.size());
    for (const auto& spec : symbols_) {
        const double bid = round_to_digits(spec.start_bid, spec.digits);
        quotes_.push_back({bid, round_to_digits(bid + spec.spread * spec.point(), spec.digits),
                           broker_seconds(now_ms)});
    }
}

const SymbolSpec* Market::find(std::string_view name) const {
    const auto it = std::find_if(symbols_.begin(), symbols_.end(),
                                 [name](const SymbolSpec& spec) { return spec.name == name; });
    return it == symbols_.end() ? nullptr : &*it;
}

std::size_t Market::index_of(const SymbolSpec& spec) const {
    return static_cast<std::size_t>(&spec - symbols_.data());
}

Quote Market::quote(const SymbolSpec& spec) const { return quotes_[index_of(spec)]; }

void Market::advance_to(std::int64_t now_ms) {
    if (now_ms <= last_move_ms_) return;
    const double scale = std::sqrt(static_cast<double>(now_ms - last_move_ms_) / 1000.0);
    last_move_ms_ = now_ms;
    std::normal_distribution<double> step(0.0, 1.0);
    for (std::size_t i = 0; i < symbols_.size(); ++i) {
        const auto& spec = symbols_[i];
        auto& quote = quotes_[i];
        const double moved = quote.bid + step(random_) * spec.volatility * scale * spec.point();
        // A walk may wander but never reaches zero: prices stay above a tenth of the start.
        const double bid = round_to_digits(std::max(moved, spec.start_bid / 10.0), spec.digits);
        quote = {bid, round_to_digits(bid + spec.spread * spec.point(), spec.digits), broker_seconds(now_ms)};
    }
}

void Market::set_bid(std::string_view name, double bid, std::int64_t now_ms) {
    const SymbolSpec* spec = find(name);
    if (spec == nullptr) return;
    const double rounded = round_to_digits(bid, spec->digits);
    quotes_[index_of(*spec)] = {rounded, round_to_digits(rounded + spec->spread * spec->point(), spec->digits),
                                broker_seconds(now_ms)};
}

std::optional<double> Market::mid(std::string_view base, std::string_view quote) const {
    for (const auto& spec : symbols_) {
        if (spec.base == base && spec.profit_ccy == quote) {
            const Quote q = quotes_[index_of(spec)];
            return (q.bid + q.ask) / 2.0;
        }
    }
    return std::nullopt;
}

std::optional<double> Market::rate(std::string_view from, std::string_view to) const {
    if (from == to) return 1.0;
    if (auto direct = mid(from, to)) return *direct;
    if (auto inverse = mid(to, from)) return 1.0 / *inverse;
    if (from != "USD" && to != "USD") {
        const auto to_usd = rate(from, "USD");
        const auto from_usd = rate("USD", to);
        if (to_usd && from_usd) return *to_usd * *from_usd;
    }
    return std::nullopt;
}

std::optional<double> Market::tick_value(const SymbolSpec& spec, std::string_view account_ccy) const {
    const auto conversion = rate(spec.profit_ccy, account_ccy);
    if (!conversion) return std::nullopt;
    return spec.tick_size() * spec.contract_size * *conversion;
}

std::optional<double> Market::margin_per_lot(const SymbolSpec& spec, std::string_view account_ccy,
                                             double leverage) const {
    if (leverage <= 0) return std::nullopt;
    if (spec.calc == "FOREX") {
        const auto conversion = rate(spec.base, account_ccy);
        if (!conversion) return std::nullopt;
        return spec.contract_size * *conversion / leverage;
    }
    const auto conversion = rate(spec.profit_ccy, account_ccy);
    if (!conversion) return std::nullopt;
    return spec.contract_size * quote(spec).bid * *conversion / leverage;
}

}  // namespace vostrel::ea_sim
