#pragma once
// The fixed vocabulary that turns broker symbols and currency codes into
// words: English names of currencies, metals and coins, and the category of
// an instrument. Every feature that groups symbols uses this one table, so a
// symbol gets the same category everywhere. Pure; callable from any thread.

#include <optional>
#include <string_view>

namespace vostrel::bars {

struct CurrencyName {
    std::string_view singular;
    std::string_view plural;  // equals the singular where English has no plural form
    friend bool operator==(const CurrencyName&, const CurrencyName&) = default;
};

// Exactly three upper-case characters of a known code ("EUR" -> euro, euros).
std::optional<CurrencyName> currency_display_name(std::string_view code);

// "XAU" -> "Gold"; exactly three upper-case characters.
std::optional<std::string_view> metal_display_name(std::string_view code);

// The coin whose code begins the symbol ("BTCUSD" -> "Bitcoin"); callers
// pass the symbol upper-cased.
std::optional<std::string_view> crypto_display_name(std::string_view symbol);

// Whether the symbol begins with a known stock index code ("US30.cash").
bool index_symbol_prefix(std::string_view symbol);

// One of "Crypto", "Metals", "Energies", "Indices", "Stocks", "Bonds",
// "Commodities", "Forex", "Other". `group` is any text describing the
// symbol (its folder path in the terminal, or empty); `base` and `quote`
// are the currency codes the terminal reports (empty when absent).
std::string_view instrument_category(std::string_view symbol, std::string_view group, std::string_view base,
                                     std::string_view quote);

}  // namespace vostrel::bars
