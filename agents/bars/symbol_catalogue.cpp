#include "agents/bars/symbol_catalogue.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

#include <fmt/format.h>

#include "agents/bars/instrument_names.hpp"
#include "core/number_text.hpp"
#include "core/text_unicode.hpp"
#include "engine/core/engine_status.hpp"
#include "engine/core/submit_order.hpp"

namespace vostrel::bars {
namespace {

constexpr std::string_view kGroupJoin = " \u203a ";

std::string field(const bridge::ReplyFields& row, std::string_view key) {
    const auto found = row.find(key);
    return found == row.end() ? std::string() : std::string(text::trim(found->second));
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::ranges::equal(a, b, {}, lower, lower);
}

std::string_view trade_permission(std::string_view mode) {
    const auto number = parse_wire_integer(mode);
    if (!number) return "full";
    switch (*number) {
        case 0: return "disabled";
        case 1: return "buy_only";
        case 2: return "sell_only";
        case 3: return "close_only";
        default: return "full";
    }
}

// An unsigned 32-bit decimal with an optional "+"; nothing otherwise.
std::optional<std::uint32_t> parse_total(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// " in US dollars", or nothing when the quote currency has no name.
std::string quote_part(std::string_view quote) {
    const auto name = currency_display_name(quote);
    return name ? fmt::format(" in {}", name->plural) : std::string();
}

std::string_view metal_name(std::string_view symbol, std::string_view base) {
    if (auto name = metal_display_name(base)) return *name;
    const std::string upper = text::to_upper(symbol);
    if (auto name = metal_display_name(std::string_view(upper).substr(0, 3))) return *name;
    return "A precious metal";
}

std::string forex_explanation(std::string_view base, std::string_view quote) {
    const auto base_name = currency_display_name(base);
    const auto quote_name = currency_display_name(quote);
    if (!base_name || !quote_name) {
        return "A currency pair: the price of the first currency in the second. Buy if you expect the first to "
               "strengthen.";
    }
    return fmt::format(
        "A currency pair: the price of one {0} in {1}. Buy if you expect the {0} to strengthen against the {2}; "
        "sell if you expect it to weaken.",
        base_name->singular, quote_name->plural, quote_name->singular);
}

std::string fetch_error_text(const bridge::Ack& reply) {
    if (reply.kind == "UNKNOWN_ACTION") {
        return "your Corvale EA is older than v2.26 and can't list symbols yet. Update it under Settings \u2192 "
               "Connect MetaTrader (Update), then try again.";
    }
    return fmt::format("MetaTrader answered {} {}", reply.kind, reply.detail.value_or(""));
}

}  // namespace

std::string symbol_group(std::string_view path, std::string_view symbol) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find_first_of("\\/", start), path.size());
        const std::string_view part = text::trim(path.substr(start, end - start));
        if (!part.empty()) parts.push_back(part);
        start = end + 1;
    }
    if (!parts.empty() && equal_ignoring_ascii_case(parts.back(), symbol)) parts.pop_back();
    std::string group;
    for (std::string_view part : parts) {
        if (!group.empty()) group += kGroupJoin;
        group += part;
    }
    return group;
}

std::string symbol_explanation(std::string_view category, std::string_view symbol, std::string_view base,
                               std::string_view quote) {
    if (category == "Forex") return forex_explanation(base, quote);
    if (category == "Metals") {
        return fmt::format(
            "{} priced{}. Buy if you expect the price to rise. Metals often move with the US dollar and interest "
            "rates.",
            metal_name(symbol, base), quote_part(quote));
    }
    if (category == "Crypto") {
        const std::string upper = text::to_upper(symbol);
        return fmt::format(
            "{} priced{}. Very volatile: prices can move a lot in minutes, and it often trades at weekends too.",
            crypto_display_name(upper).value_or("A cryptocurrency"), quote_part(quote));
    }
    if (category == "Energies") {
        return fmt::format(
            "Oil or gas priced{}. It moves on supply news, OPEC decisions and weekly stock reports.",
            quote_part(quote));
    }
    if (category == "Commodities") {
        return fmt::format(
            "A raw material (crops, softs and the like) priced{}. It moves on harvests, weather and demand.",
            quote_part(quote));
    }
    if (category == "Stocks") {
        return "Shares of one company, traded as a CFD: you trade the price without owning the share. It moves on "
               "earnings and company news, and usually trades only while its exchange is open.";
    }
    if (category == "Indices") {
        return "A stock market index: one price for a basket of a country's biggest companies. Buy if you expect "
               "that market to rise.";
    }
    if (category == "Bonds") {
        return "A government bond's price. It moves the opposite way to interest rates: when rates rise, the price "
               "falls.";
    }
    return {};
}

std::optional<BrokerSymbol> broker_symbol_from_row(const bridge::ReplyFields& row) {
    BrokerSymbol out;
    out.symbol = field(row, "SYMBOL");
    if (out.symbol.empty()) return std::nullopt;
    out.description = field(row, "DESC");
    out.base = text::to_upper(field(row, "BASE"));
    out.quote = text::to_upper(field(row, "PROFIT_CCY"));
    out.group = symbol_group(field(row, "PATH"), out.symbol);
    out.category = instrument_category(out.symbol, out.group, out.base, out.quote);
    out.trade = trade_permission(field(row, "TRADE"));
    out.digits = parse_wire_integer(field(row, "DIGITS")).value_or(0);
    out.in_market_watch = field(row, "MW") == "1";
    out.explain = symbol_explanation(out.category, out.symbol, out.base, out.quote);
    return out;
}

SymbolsLink engine_symbols_link(engine::Engine& engine) {
    return SymbolsLink{
        .ea_online = [&engine] { return engine::engine_status(engine).ea_online; },
        .send = [&engine](const bridge::request::Symbols& page) {
            return engine::submit_order(engine, std::nullopt, bridge::EaRequest(page), "markets");
        },
        .now_ms = [&engine] { return engine.clocks.wall->now_ms(); },
    };
}

Result<SymbolCatalogue> fetch_broker_symbols(const SymbolsLink& link) {
    if (!link.ea_online()) {
        return fail("MetaTrader is not connected. Start MetaTrader with the Corvale EA on a chart, then try again.");
    }
    std::vector<BrokerSymbol> list;
    std::uint32_t offset = 0;
    for (int requests = 0; requests < kSymbolPageRequests; ++requests) {
        auto reply = link.send(bridge::request::Symbols{.start = offset, .count = kSymbolPageLimit});
        if (!reply) return fail(reply.error().text());
        if (reply->is_err) return fail(fetch_error_text(*reply));

        const auto total_field = reply->fields.find("TOTAL");
        const std::uint32_t total =
            total_field == reply->fields.end() ? 0 : parse_total(text::trim(total_field->second)).value_or(0);
        for (const auto& row : reply->records) {
            if (auto symbol = broker_symbol_from_row(row)) list.push_back(std::move(*symbol));
        }
        const std::size_t received = reply->records.size();
        // Saturates instead of wrapping, so a terminal that sends more rows than it
        // admits to can never restart the walk at a low offset.
        offset = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{offset} + received, UINT32_MAX));
        if (received == 0 || offset >= total) break;
    }
    std::ranges::stable_sort(list, {}, &BrokerSymbol::symbol);
    const auto [first_repeat, end] = std::ranges::unique(list, {}, &BrokerSymbol::symbol);
    list.erase(first_repeat, end);
    return SymbolCatalogue{.symbols = std::move(list), .at_ms = link.now_ms()};
}

Result<SymbolCatalogue> fetch_broker_symbols(engine::Engine& engine) {
    return fetch_broker_symbols(engine_symbols_link(engine));
}

nlohmann::ordered_json broker_symbols_json(const SymbolCatalogue& catalogue) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const auto& s : catalogue.symbols) {
        rows.push_back(nlohmann::ordered_json{{"symbol", s.symbol},
                                              {"description", s.description},
                                              {"group", s.group},
                                              {"category", s.category},
                                              {"base", s.base},
                                              {"quote", s.quote},
                                              {"in_market_watch", s.in_market_watch},
                                              {"trade", s.trade},
                                              {"digits", s.digits},
                                              {"explain", s.explain}});
    }
    return nlohmann::ordered_json{{"symbols", std::move(rows)}, {"at_ms", catalogue.at_ms}};
}

}  // namespace vostrel::bars
