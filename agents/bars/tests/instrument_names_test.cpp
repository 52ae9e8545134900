// Names and categories of instruments: exact-code lookups, prefix lookups
// and the first-match order of the category rules.

#include "agents/bars/instrument_names.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace vostrel::bars {
namespace {

TEST(InstrumentNames, CurrencyAndMetalCodesMatchExactlyThreeUpperCaseCharacters) {
    EXPECT_EQ(currency_display_name("EUR"), (CurrencyName{"euro", "euros"}));
    EXPECT_EQ(currency_display_name("JPY"), (CurrencyName{"Japanese yen", "Japanese yen"}));
    EXPECT_EQ(currency_display_name("RON"), (CurrencyName{"Romanian leu", "Romanian lei"}));
    for (std::string_view code : {"usd", "USDX", "US", "", "XAU"}) {
        EXPECT_EQ(currency_display_name(code), std::nullopt) << code;
    }
    EXPECT_EQ(metal_display_name("XPD"), "Palladium");
    EXPECT_EQ(metal_display_name("xau"), std::nullopt);
    EXPECT_EQ(metal_display_name("XAUUSD"), std::nullopt);
}

TEST(InstrumentNames, CoinsAndIndicesAreFoundByTheCodeThatBeginsTheSymbol) {
    struct Row {
        std::string_view symbol;
        std::optional<std::string_view> coin;
    };
    for (const Row& row : {Row{"BTCUSD", "Bitcoin"}, Row{"BTC", "Bitcoin"}, Row{"btcusd", std::nullopt},
                           Row{"DOG", std::nullopt}, Row{"DOGEUSD", "Dogecoin"}, Row{"DOTUSD", "Polkadot"},
                           Row{"LIN", std::nullopt}, Row{"LINKUSDT", "Chainlink"}, Row{"BCHUSD", "Bitcoin Cash"}}) {
        EXPECT_EQ(crypto_display_name(row.symbol), row.coin) << row.symbol;
    }
    EXPECT_TRUE(index_symbol_prefix("US30.cash"));
    EXPECT_TRUE(index_symbol_prefix("ESTX50"));
    EXPECT_FALSE(index_symbol_prefix("us30"));
    EXPECT_FALSE(index_symbol_prefix("EURUSD"));
}

TEST(InstrumentNames, CategoryTakesTheFirstRuleThatMatches) {
    struct Row {
        std::string_view symbol, group, base, quote, category;
    };
    const Row rows[] = {
        {"XAUUSD", "", "", "", "Metals"},
        {"XAUUSD", "Forex › Majors", "", "", "Metals"},  // metal test comes before the Forex words
        {"GOLD.x", "", "XAU", "USD", "Metals"},
        {"EURUSD", "Forex › Majors", "", "", "Forex"},
        {"EURUSD", "", "EUR", "USD", "Forex"},
        {"EURUSD", "", "", "", "Other"},
        {"eurusd", "", "EUR", "USD", "Forex"},
        {"EURUSD", "", "eur", "usd", "Other"},  // codes are compared as given
        {"EUREUR", "", "EUR", "EUR", "Other"},
        {"USDEUR", "", "EUR", "USD", "Other"},  // symbol must begin with the base
        {"US30.cash", "", "", "", "Indices"},
        {"USTEC", "", "", "", "Indices"},
        {"SPX500", "", "", "", "Indices"},
        {"UKOIL", "", "", "", "Energies"},
        {"USOIL", "", "", "", "Energies"},
        {"NATGAS.f", "", "", "", "Energies"},
        {"XNGUSD", "", "", "", "Other"},
        {"ABC", "Stock Indices", "", "", "Indices"},  // indices words before stocks words
        {"ABC", "Bitcoin", "", "", "Crypto"},
        {"ABC", "Softs", "", "", "Commodities"},
        {"ABC", "US Treasuries", "", "", "Bonds"},
        {"ABC", "SHARES \\ NYSE", "", "", "Stocks"},
        {"ETHUSD", "", "ETH", "USD", "Crypto"},  // coin test before the currency pair test
        {"XAGEUR", "Bullion", "", "", "Metals"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(instrument_category(row.symbol, row.group, row.base, row.quote), row.category)
            << row.symbol << " in " << row.group << " " << row.base << "/" << row.quote;
    }
}

}  // namespace
}  // namespace vostrel::bars
