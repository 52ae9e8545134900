// The broker symbol catalogue: reading one row, explaining it, and walking
// the pages of the terminal's list through a scripted engine link.

#include "agents/bars/symbol_catalogue.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace vostrel::bars {
namespace {

BrokerSymbol row_of(bridge::ReplyFields fields) {
    if (!fields.contains("SYMBOL")) fields["SYMBOL"] = "EURUSD";
    auto symbol = broker_symbol_from_row(fields);
    EXPECT_TRUE(symbol.has_value());
    return symbol.value_or(BrokerSymbol{});
}

TEST(SymbolCatalogueRow, GroupDropsEmptyPartsAndALastPartNamingTheSymbol) {
    struct Row {
        std::string path, group;
    };
    for (const Row& row : {Row{"Forex\\Majors\\EURUSD", "Forex › Majors"},
                           Row{" Forex / Majors / eurusd ", "Forex › Majors"},
                           Row{"\\ / \\", ""},
                           Row{"Forex\\\\Majors\\EURUSD.x", "Forex › Majors › EURUSD.x"},
                           Row{"EURUSD", ""}}) {
        EXPECT_EQ(row_of({{"PATH", row.path}}).group, row.group) << row.path;
    }
}

TEST(SymbolCatalogueRow, UnreadableValuesTakeTheirDefaults) {
    struct Row {
        std::string trade, permission;
    };
    for (const Row& row : {Row{"4", "full"}, Row{"7", "full"}, Row{"-1", "full"}, Row{"", "full"},
                           Row{"abc", "full"}, Row{"0", "disabled"}, Row{"1", "buy_only"}, Row{"+2", "sell_only"},
                           Row{" 3 ", "close_only"}}) {
        EXPECT_EQ(row_of({{"TRADE", row.trade}}).trade, row.permission) << row.trade;
    }
    struct Flag {
        std::string mw;
        bool in_watch;
    };
    for (const Flag& flag : {Flag{"1", true}, Flag{" 1", true}, Flag{"true", false}, Flag{"01", false}}) {
        EXPECT_EQ(row_of({{"MW", flag.mw}}).in_market_watch, flag.in_watch) << flag.mw;
    }
    EXPECT_FALSE(row_of({}).in_market_watch);
    EXPECT_EQ(row_of({{"DIGITS", "5"}}).digits, 5);
    for (std::string digits : {"-", "x5", "", "99999999999999999999"}) {
        EXPECT_EQ(row_of({{"DIGITS", digits}}).digits, 0) << digits;
    }
    EXPECT_FALSE(broker_symbol_from_row({{"SYMBOL", "  "}, {"DESC", "nameless"}}));
}

TEST(SymbolCatalogueRow, RowIsCategorisedAndExplainedFromTrimmedUpperCaseCurrencies) {
    const BrokerSymbol gold = row_of({{"SYMBOL", " XAUUSD "}, {"DESC", " Gold "}, {"PATH", "Metals\\XAUUSD"},
                                      {"BASE", "xau"}, {"PROFIT_CCY", "usd"}});
    EXPECT_EQ(gold.symbol, "XAUUSD");
    EXPECT_EQ(gold.description, "Gold");
    EXPECT_EQ(gold.base, "XAU");
    EXPECT_EQ(gold.quote, "USD");
    EXPECT_EQ(gold.category, "Metals");
    EXPECT_EQ(gold.explain,
              "Gold priced in US dollars. Buy if you expect the price to rise. Metals often move with the US dollar "
              "and interest rates.");

    const BrokerSymbol pair = row_of({{"SYMBOL", "EURJPY"}, {"BASE", "EUR"}, {"PROFIT_CCY", "JPY"}});
    EXPECT_EQ(pair.category, "Forex");
    EXPECT_EQ(pair.explain,
              "A currency pair: the price of one euro in Japanese yen. Buy if you expect the euro to strengthen "
              "against the Japanese yen; sell if you expect it to weaken.");
}

TEST(SymbolCatalogueRow, ExplanationFillsOrLeavesOutEachName) {
    struct Row {
        std::string category, symbol, base, quote, explain;
    };
    const Row rows[] = {
        {"Metals", "PLAT", "", "", "A precious metal priced. Buy if you expect the price to rise. Metals often move "
                                   "with the US dollar and interest rates."},
        {"Metals", "xagEUR", "", "EUR", "Silver priced in euros. Buy if you expect the price to rise. Metals often "
                                        "move with the US dollar and interest rates."},
        {"Energies", "UKOIL", "", "XYZ",
         "Oil or gas priced. It moves on supply news, OPEC decisions and weekly stock reports."},
        {"Crypto", "ethusd", "", "USD", "Ether priced in US dollars. Very volatile: prices can move a lot in "
                                        "minutes, and it often trades at weekends too."},
        {"Crypto", "COIN50", "", "", "A cryptocurrency priced. Very volatile: prices can move a lot in minutes, "
                                     "and it often trades at weekends too."},
        {"Forex", "USDXYZ", "USD", "XYZ", "A currency pair: the price of the first currency in the second. Buy if "
                                          "you expect the first to strengthen."},
        {"Commodities", "COCOA", "", "GBP", "A raw material (crops, softs and the like) priced in British pounds. "
                                            "It moves on harvests, weather and demand."},
        {"Other", "ABC", "USD", "EUR", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(symbol_explanation(row.category, row.symbol, row.base, row.quote), row.explain) << row.symbol;
    }
}

// A terminal that answers scripted replies and records each page asked for.
struct ScriptedTerminal {
    std::deque<engine::EngineResult<bridge::Ack>> replies;
    std::vector<std::uint32_t> offsets;
    bool online = true;

    SymbolsLink link() {
        return SymbolsLink{
            .ea_online = [this] { return online; },
            .send = [this](const bridge::request::Symbols& page) {
                EXPECT_EQ(page.count, kSymbolPageLimit);
                offsets.push_back(page.start);
                auto reply = replies.front();
                replies.pop_front();
                return reply;
            },
            .now_ms = [] { return std::int64_t{1'700'000'000'000}; },
        };
    }
};

bridge::Ack page(std::string total, std::vector<std::string> symbols) {
    bridge::Ack ack;
    ack.kind = "SYMBOLS";
    if (!total.empty()) ack.fields["TOTAL"] = total;
    for (auto& symbol : symbols) ack.records.push_back({{"SYMBOL", symbol}, {"DESC", "from " + total}});
    return ack;
}

std::vector<std::string> many(std::string prefix, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(prefix + std::to_string(1000 + i));
    return out;
}

TEST(SymbolCatalogueFetch, WalksThePagesUntilTheTotalIsReached) {
    ScriptedTerminal terminal;
    terminal.replies = {page("1200", many("A", 500)), page("+1200", many("B", 500)), page("1200", many("C", 200))};
    auto catalogue = fetch_broker_symbols(terminal.link());
    ASSERT_TRUE(catalogue) << catalogue.error().message;
    EXPECT_EQ(terminal.offsets, (std::vector<std::uint32_t>{0, 500, 1000}));
    EXPECT_EQ(catalogue->symbols.size(), 1200u);
    EXPECT_EQ(catalogue->at_ms, 1'700'000'000'000);
}

TEST(SymbolCatalogueFetch, StopsOnAnEmptyPageAMissingTotalOrAfterFortyRequests) {
    struct Case {
        std::string name;
        std::deque<engine::EngineResult<bridge::Ack>> replies;
        std::size_t requests;
    };
    std::deque<engine::EngineResult<bridge::Ack>> endless;
    for (int i = 0; i < 45; ++i) endless.push_back(page("4294967295", many("S" + std::to_string(i) + "_", 500)));
    const std::vector<Case> cases = {
        {"no rows", {page("900", {"A"}), page("900", {})}, 2},
        {"no total", {page("", many("A", 500)), page("900", {"X"})}, 1},
        {"bad total", {page("12a", many("A", 500)), page("900", {"X"})}, 1},
        {"negative total", {page("-900", many("A", 500)), page("900", {"X"})}, 1},
        {"forty pages", endless, 40},
    };
    for (const Case& c : cases) {
        ScriptedTerminal terminal;
        terminal.replies = c.replies;
        auto catalogue = fetch_broker_symbols(terminal.link());
        ASSERT_TRUE(catalogue) << c.name;
        EXPECT_EQ(terminal.offsets.size(), c.requests) << c.name;
    }
}

TEST(SymbolCatalogueFetch, SortsByBytesAndKeepsTheFirstOfRepeatedSymbols) {
    ScriptedTerminal terminal;
    terminal.replies = {page("5", {"EURUSD", "EUR", "", "eurusd"}), page("5", {"AUDUSD", "EURUSD"})};
    auto catalogue = fetch_broker_symbols(terminal.link());
    ASSERT_TRUE(catalogue);
    std::vector<std::string> names;
    for (const auto& s : catalogue->symbols) names.push_back(s.symbol);
    EXPECT_EQ(names, (std::vector<std::string>{"AUDUSD", "EUR", "EURUSD", "eurusd"}));
    EXPECT_EQ(catalogue->symbols[2].description, "from 5");
    EXPECT_EQ(terminal.offsets, (std::vector<std::uint32_t>{0, 4}));  // the skipped row still counts
}

TEST(SymbolCatalogueFetch, AnyFailureFailsTheWholeFetchWithItsSentence) {
    bridge::Ack unknown;
    unknown.is_err = true;
    unknown.kind = "UNKNOWN_ACTION";
    bridge::Ack busy = unknown;
    busy.kind = "BUSY";
    busy.detail = "terminal is busy";
    bridge::Ack bare = unknown;
    bare.kind = "BAD";

    struct Case {
        std::deque<engine::EngineResult<bridge::Ack>> replies;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{page("900", many("A", 500)), std::unexpected(engine::EngineError::expired())},
         "command expired before the EA picked it up"},
        {{unknown},
         "your Corvale EA is older than v2.26 and can't list symbols yet. Update it under Settings → Connect "
         "MetaTrader (Update), then try again."},
        {{page("900", many("A", 500)), busy}, "MetaTrader answered BUSY terminal is busy"},
        {{bare}, "MetaTrader answered BAD "},
    };
    for (const Case& c : cases) {
        ScriptedTerminal terminal;
        terminal.replies = c.replies;
        auto catalogue = fetch_broker_symbols(terminal.link());
        ASSERT_FALSE(catalogue);
        EXPECT_EQ(catalogue.error().message, c.message);
    }

    ScriptedTerminal offline;
    offline.online = false;
    auto refused = fetch_broker_symbols(offline.link());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
              "MetaTrader is not connected. Start MetaTrader with the Corvale EA on a chart, then try again.");
    EXPECT_TRUE(offline.offsets.empty());
}

TEST(SymbolCatalogueJson, RowsKeepThePageKeyOrder) {
    SymbolCatalogue catalogue{.symbols = {row_of({{"SYMBOL", "US500"}, {"PATH", "Indices\\US500"}, {"MW", "1"},
                                                  {"DIGITS", "2"}, {"TRADE", "4"}})},
                              .at_ms = 42};
    EXPECT_EQ(broker_symbols_json(catalogue).dump(),
              R"({"symbols":[{"symbol":"US500","description":"","group":"Indices","category":"Indices",)"
              R"("base":"","quote":"","in_market_watch":true,"trade":"full","digits":2,"explain":"A stock market )"
              R"(index: one price for a basket of a country's biggest companies. Buy if you expect that market to )"
              R"(rise."}],"at_ms":42})");
}

}  // namespace
}  // namespace vostrel::bars
