#include "agents/bars/instrument_names.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "core/text_unicode.hpp"

namespace vostrel::bars {
namespace {

struct CurrencyRow {
    std::string_view code;
    CurrencyName name;
};

constexpr std::array<CurrencyRow, 28> kCurrencies{{
    {"USD", {"US dollar", "US dollars"}},
    {"EUR", {"euro", "euros"}},
    {"GBP", {"British pound", "British pounds"}},
    {"JPY", {"Japanese yen", "Japanese yen"}},
    {"CHF", {"Swiss franc", "Swiss francs"}},
    {"CAD", {"Canadian dollar", "Canadian dollars"}},
    {"AUD", {"Australian dollar", "Australian dollars"}},
    {"NZD", {"New Zealand dollar", "New Zealand dollars"}},
    {"SEK", {"Swedish krona", "Swedish kronor"}},
    {"NOK", {"Norwegian krone", "Norwegian kroner"}},
    {"DKK", {"Danish krone", "Danish kroner"}},
    {"PLN", {"Polish zloty", "Polish zloty"}},
    {"HUF", {"Hungarian forint", "Hungarian forint"}},
    {"CZK", {"Czech koruna", "Czech korunas"}},
    {"TRY", {"Turkish lira", "Turkish lira"}},
    {"ZAR", {"South African rand", "South African rand"}},
    {"MXN", {"Mexican peso", "Mexican pesos"}},
    {"SGD", {"Singapore dollar", "Singapore dollars"}},
    {"HKD", {"Hong Kong dollar", "Hong Kong dollars"}},
    {"CNH", {"Chinese yuan (offshore)", "Chinese yuan (offshore)"}},
    {"CNY", {"Chinese yuan", "Chinese yuan"}},
    {"INR", {"Indian rupee", "Indian rupees"}},
    {"THB", {"Thai baht", "Thai baht"}},
    {"ILS", {"Israeli shekel", "Israeli shekels"}},
    {"RUB", {"Russian rouble", "Russian roubles"}},
    {"KRW", {"South Korean won", "South Korean won"}},
    {"BRL", {"Brazilian real", "Brazilian reais"}},
    {"RON", {"Romanian leu", "Romanian lei"}},
}};

using NamedCode = std::pair<std::string_view, std::string_view>;

constexpr std::array<NamedCode, 4> kMetals{{
    {"XAU", "Gold"}, {"XAG", "Silver"}, {"XPT", "Platinum"}, {"XPD", "Palladium"},
}};

// Tested in this order; the first code that begins the symbol names it.
constexpr std::array<NamedCode, 12> kCoins{{
    {"BTC", "Bitcoin"},  {"ETH", "Ether"},    {"LTC", "Litecoin"}, {"XRP", "XRP"},
    {"BCH", "Bitcoin Cash"}, {"ADA", "Cardano"}, {"SOL", "Solana"}, {"DOGE", "Dogecoin"},
    {"DOT", "Polkadot"}, {"BNB", "BNB"},      {"XLM", "Stellar"},  {"LINK", "Chainlink"},
}};

constexpr std::array<std::string_view, 22> kIndexPrefixes{
    "US30", "US500", "US100", "USTEC", "NAS100", "SPX", "DJ30", "WS30", "GER30", "GER40", "DE30",
    "DE40", "DAX",  "UK100", "FTSE",  "JP225",  "JPN225", "AUS200", "FRA40", "HK50", "EU50", "ESTX50",
};

constexpr std::array<std::string_view, 5> kEnergySymbolWords{"OIL", "WTI", "BRENT", "NGAS", "NATGAS"};

struct GroupWords {
    std::string_view category;
    std::array<std::string_view, 6> words;  // empty entries are unused
};

// Checked in this order against the lower-cased group text, before any
// test of the symbol itself; the Forex words come last, after the symbol tests.
constexpr std::array<GroupWords, 7> kGroupWords{{
    {"Crypto", {"crypto", "coin"}},
    {"Metals", {"metal", "gold", "silver", "bullion"}},
    {"Energies", {"energ", "oil", "gas"}},
    {"Indices", {"indic", "index", "indexes"}},
    {"Stocks", {"stock", "share", "equit"}},
    {"Bonds", {"bond", "treasur"}},
    {"Commodities", {"commod", "agri", "soft"}},
}};
constexpr std::array<std::string_view, 6> kForexGroupWords{"forex", "fx", "currenc", "major", "minor", "exotic"};

template <std::size_t N>
bool contains_any(std::string_view text, const std::array<std::string_view, N>& words) {
    return std::ranges::any_of(words, [&](std::string_view word) {
        return !word.empty() && text.find(word) != std::string_view::npos;
    });
}

template <std::size_t N>
std::optional<std::string_view> name_of(std::string_view code, const std::array<NamedCode, N>& table) {
    for (const auto& [key, name] : table) {
        if (key == code) return name;
    }
    return std::nullopt;
}

}  // namespace

std::optional<CurrencyName> currency_display_name(std::string_view code) {
    if (code.size() != 3) return std::nullopt;
    for (const auto& row : kCurrencies) {
        if (row.code == code) return row.name;
    }
    return std::nullopt;
}

std::optional<std::string_view> metal_display_name(std::string_view code) {
    if (code.size() != 3) return std::nullopt;
    return name_of(code, kMetals);
}

std::optional<std::string_view> crypto_display_name(std::string_view symbol) {
    for (const auto& [code, name] : kCoins) {
        if (symbol.starts_with(code)) return name;
    }
    return std::nullopt;
}

bool index_symbol_prefix(std::string_view symbol) {
    return std::ranges::any_of(kIndexPrefixes, [&](std::string_view code) { return symbol.starts_with(code); });
}

std::string_view instrument_category(std::string_view symbol, std::string_view group, std::string_view base,
                                     std::string_view quote) {
    const std::string lower_group = text::to_lower(group);
    const std::string upper_symbol = text::to_upper(symbol);

    for (const auto& row : kGroupWords) {
        if (contains_any(lower_group, row.words)) return row.category;
    }
    // Metal codes are ASCII, so three matching bytes are three whole characters.
    if (metal_display_name(base) || metal_display_name(std::string_view(upper_symbol).substr(0, 3))) {
        return "Metals";
    }
    if (crypto_display_name(upper_symbol)) return "Crypto";
    if (contains_any(upper_symbol, kEnergySymbolWords)) return "Energies";
    if (index_symbol_prefix(upper_symbol)) return "Indices";
    if (contains_any(lower_group, kForexGroupWords)) return "Forex";
    if (base != quote && currency_display_name(base) && currency_display_name(quote) &&
        upper_symbol.starts_with(base)) {
        return "Forex";
    }
    return "Other";
}

}  // namespace vostrel::bars
