#pragma once
// The broker's whole symbol catalogue, asked of the Expert Advisor page by
// page through the engine and turned into readable rows: a folder group, a
// category, a trade permission and a sentence for a beginner. Nothing is
// kept; every fetch asks afresh.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "engine/bridge/wire_reply.hpp"
#include "engine/bridge/wire_request.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/engine_error.hpp"

namespace vostrel::bars {

struct BrokerSymbol {
    std::string symbol;       // trimmed, case as sent
    std::string description;
    std::string group;        // folder parts joined by " › "
    std::string category;     // see instrument_category
    std::string base;         // upper case, may be empty
    std::string quote;        // profit currency, upper case, may be empty
    std::string trade;        // "disabled", "buy_only", "sell_only", "close_only" or "full"
    std::string explain;      // empty for "Other"
    std::int64_t digits = 0;
    bool in_market_watch = false;
    friend bool operator==(const BrokerSymbol&, const BrokerSymbol&) = default;
};

struct SymbolCatalogue {
    std::vector<BrokerSymbol> symbols;  // by symbol, byte order, each once
    std::int64_t at_ms = 0;             // when the fetch finished
};

// Requests per fetch and rows per request: 20,000 symbols at most.
inline constexpr std::uint32_t kSymbolPageLimit = 500;
inline constexpr int kSymbolPageRequests = 40;

// One "REC" row of a SYMBOLS reply; nothing for a row without a symbol.
// Unreadable values take their defaults and never fail the row.
std::optional<BrokerSymbol> broker_symbol_from_row(const bridge::ReplyFields& row);

// The "A.B.C" folder path as a group, without a last part naming the symbol.
std::string symbol_group(std::string_view path, std::string_view symbol);

// The one or two sentences that say what an instrument of the category is.
std::string symbol_explanation(std::string_view category, std::string_view symbol, std::string_view base,
                               std::string_view quote);

// What a fetch needs of the engine; tests give their own.
struct SymbolsLink {
    std::function<bool()> ea_online;
    std::function<engine::EngineResult<bridge::Ack>(const bridge::request::Symbols&)> send;
    std::function<std::int64_t()> now_ms;
};

// The link through the engine's request path, source label "markets".
SymbolsLink engine_symbols_link(engine::Engine& engine);

// Every page until the terminal's total is reached (or 40 requests were
// made); any failure fails the whole fetch. Waits for the Expert Advisor.
Result<SymbolCatalogue> fetch_broker_symbols(const SymbolsLink& link);
Result<SymbolCatalogue> fetch_broker_symbols(engine::Engine& engine);

// {"symbols": [...], "at_ms": n}; each row's keys in the page's order.
nlohmann::ordered_json broker_symbols_json(const SymbolCatalogue& catalogue);

}  // namespace vostrel::bars
