#include "tools/ea-sim/command_line.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <fmt/format.h>

#include "core/number_text.hpp"

namespace vostrel::ea_sim {

namespace {

using namespace bridge::request;

std::vector<std::string_view> split_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const auto bar = line.find('|', start);
        fields.push_back(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) return fields;
        start = bar + 1;
    }
}

// Reads the fields of one command line, naming the command in every complaint.
class FieldReader {
public:
    explicit FieldReader(std::string_view line) : fields_(split_fields(line)) {}

    std::string_view keyword() const { return fields_.front(); }
    bool has(std::size_t index) const { return index < fields_.size(); }

    Result<std::string> text(std::size_t index, std::string_view name) const {
        if (!has(index)) return missing(name);
        return std::string(fields_[index]);
    }
    // "ALL" (or a missing field) means every symbol.
    std::optional<std::string> symbol_or_all(std::size_t index) const {
        if (!has(index) || fields_[index] == "ALL") return std::nullopt;
        return std::string(fields_[index]);
    }
    Result<std::uint32_t> count(std::size_t index, std::string_view name) const {
        auto value = whole(index, name);
        if (!value) return std::unexpected(value.error());
        if (*value < 0 || *value > std::numeric_limits<std::uint32_t>::max()) return unreadable(index, name);
        return static_cast<std::uint32_t>(*value);
    }
    Result<std::int64_t> whole(std::size_t index, std::string_view name) const {
        if (!has(index)) return missing(name);
        const auto value = parse_wire_integer(fields_[index]);
        if (!value) return unreadable(index, name);
        return *value;
    }
    Result<double> decimal(std::size_t index, std::string_view name) const {
        if (!has(index)) return missing(name);
        const auto value = parse_wire_decimal(fields_[index]);
        if (!value || !std::isfinite(*value)) return unreadable(index, name);
        return *value;
    }
    Result<bridge::Side> side(std::size_t index) const {
        if (!has(index)) return missing("side");
        if (fields_[index] == "BUY") return bridge::Side::Buy;
        if (fields_[index] == "SELL") return bridge::Side::Sell;
        return unreadable(index, "side");
    }

private:
    std::unexpected<Error> missing(std::string_view name) const {
        return fail("INVALID_PARAMS", fmt::format("{} has no {}", keyword(), name));
    }
    std::unexpected<Error> unreadable(std::size_t index, std::string_view name) const {
        return fail("INVALID_PARAMS", fmt::format("{} has an unreadable {} `{}`", keyword(), name, fields_[index]));
    }

    std::vector<std::string_view> fields_;
};

// Unwraps a field or returns its error from the enclosing parser.
#define EA_SIM_TRY(target, expression)                          \
    auto target##_read = (expression);                          \
    if (!target##_read) return std::unexpected(target##_read.error()); \
    auto target = *target##_read

Result<bridge::EaRequest> parse_snapshot(const FieldReader& f) {
    EA_SIM_TRY(symbol, f.text(1, "symbol"));
    if (!f.has(2)) return Snapshot{symbol, probe::Plain{}};
    EA_SIM_TRY(probe_word, f.text(2, "probe"));
    if (probe_word == "ORDER") {
        EA_SIM_TRY(side, f.side(3));
        EA_SIM_TRY(lots, f.decimal(4, "lots"));
        EA_SIM_TRY(sl_points, f.count(5, "stop distance"));
        return Snapshot{symbol, probe::Order{side, lots, sl_points}};
    }
    if (probe_word == "MODIFY") {
        EA_SIM_TRY(ticket, f.whole(3, "ticket"));
        EA_SIM_TRY(new_sl, f.decimal(4, "new stop"));
        return Snapshot{symbol, probe::Modify{ticket, new_sl}};
    }
    return fail("INVALID_PARAMS", fmt::format("SNAPSHOT has an unknown probe `{}`", probe_word));
}

Result<bridge::EaRequest> parse_close_all(const FieldReader& f) {
    EA_SIM_TRY(scope_word, f.text(2, "scope"));
    bridge::CloseScope scope;
    if (scope_word == "ALL") {
        scope = bridge::CloseScope::All;
    } else if (scope_word == "OPEN") {
        scope = bridge::CloseScope::Open;
    } else if (scope_word == "PENDING") {
        scope = bridge::CloseScope::Pending;
    } else {
        return fail("INVALID_PARAMS", fmt::format("CLOSEALL has an unknown scope `{}`", scope_word));
    }
    EA_SIM_TRY(first, f.decimal(3, "first number"));
    EA_SIM_TRY(second, f.decimal(4, "second number"));
    EA_SIM_TRY(whole, f.whole(5, "whole number"));
    return CloseAll{f.symbol_or_all(1), scope, first, second, whole};
}

// "-1" leaves a level as it is; any other value is the new level.
Result<std::optional<double>> level(const FieldReader& f, std::size_t index, std::string_view name) {
    EA_SIM_TRY(value, f.decimal(index, name));
    if (value == -1.0) return std::optional<double>{};
    return std::optional<double>(value);
}

Result<bridge::EaRequest> parse_order(const FieldReader& f) {
    EA_SIM_TRY(side, f.side(0));
    EA_SIM_TRY(symbol, f.text(1, "symbol"));
    EA_SIM_TRY(lots, f.decimal(2, "lots"));
    EA_SIM_TRY(sl_points, f.count(3, "stop distance"));
    EA_SIM_TRY(tp_points, f.count(4, "target distance"));
    EA_SIM_TRY(magic, f.whole(5, "magic number"));
    std::optional<std::string> comment;
    if (f.has(6)) comment = *f.text(6, "comment");
    return Order{side, symbol, lots, sl_points, tp_points, magic, comment};
}

struct KeywordOf {
    std::string_view operator()(const Account&) const { return "ACCOUNT"; }
    std::string_view operator()(const Positions& r) const { return bridge::wire_word(r.filter); }
    std::string_view operator()(const Quote&) const { return "QUOTE"; }
    std::string_view operator()(const Bars&) const { return "BARS"; }
    std::string_view operator()(const Snapshot&) const { return "SNAPSHOT"; }
    std::string_view operator()(const History&) const { return "HISTORY"; }
    std::string_view operator()(const Symbols&) const { return "SYMBOLS"; }
    std::string_view operator()(const Ticks&) const { return "TICKS"; }
    std::string_view operator()(const Unticks&) const { return "UNTICKS"; }
    std::string_view operator()(const CloseAll&) const { return "CLOSEALL"; }
    std::string_view operator()(const Modify&) const { return "MODIFY"; }
    std::string_view operator()(const ClosePartial&) const { return "CLOSEPARTIAL"; }
    std::string_view operator()(const Order& r) const { return bridge::wire_word(r.side); }
};

// "*" in a snapshot and "ALL" elsewhere name no single symbol.
struct SymbolOf {
    std::optional<std::string> operator()(const Positions& r) const { return r.symbol; }
    std::optional<std::string> operator()(const Quote& r) const { return r.symbol; }
    std::optional<std::string> operator()(const Bars& r) const { return r.symbol; }
    std::optional<std::string> operator()(const Snapshot& r) const {
        if (r.symbol == "*") return std::nullopt;
        return r.symbol;
    }
    std::optional<std::string> operator()(const History& r) const { return r.symbol; }
    std::optional<std::string> operator()(const Ticks& r) const { return r.symbol; }
    std::optional<std::string> operator()(const Unticks& r) const { return r.symbol; }
    std::optional<std::string> operator()(const CloseAll& r) const { return r.symbol; }
    std::optional<std::string> operator()(const Order& r) const { return r.symbol; }
    std::optional<std::string> operator()(const auto&) const { return std::nullopt; }
};

}  // namespace

std::optional<HandOut> split_hand_out(std::string_view text) {
    if (text.empty() || text.front() != '@') return std::nullopt;
    const auto bar = text.find('|');
    if (bar == std::string_view::npos || bar == 1) return std::nullopt;
    return HandOut{std::string(text.substr(1, bar - 1)), std::string(text.substr(bar + 1))};
}

Result<bridge::EaRequest> parse_command_line(std::string_view line) {
    const FieldReader f(line);
    const std::string_view keyword = f.keyword();
    if (keyword == "ACCOUNT") return Account{};
    if (keyword == "POSITIONS") return Positions{bridge::PositionFilter::All, f.symbol_or_all(1)};
    if (keyword == "POSITIONSOPEN") return Positions{bridge::PositionFilter::Open, f.symbol_or_all(1)};
    if (keyword == "POSITIONSPENDING") return Positions{bridge::PositionFilter::Pending, f.symbol_or_all(1)};
    if (keyword == "QUOTE") {
        EA_SIM_TRY(symbol, f.text(1, "symbol"));
        return Quote{symbol};
    }
    if (keyword == "BARS") {
        EA_SIM_TRY(symbol, f.text(1, "symbol"));
        EA_SIM_TRY(timeframe, f.text(2, "timeframe"));
        EA_SIM_TRY(count, f.count(3, "count"));
        std::uint32_t shift = 0;
        if (f.has(4)) {
            EA_SIM_TRY(read_shift, f.count(4, "shift"));
            shift = read_shift;
        }
        return Bars{symbol, timeframe, count, shift};
    }
    if (keyword == "SNAPSHOT") return parse_snapshot(f);
    if (keyword == "HISTORY") {
        EA_SIM_TRY(days, f.count(1, "day count"));
        return History{days, f.symbol_or_all(2)};
    }
    if (keyword == "SYMBOLS") {
        EA_SIM_TRY(start, f.count(1, "start"));
        EA_SIM_TRY(count, f.count(2, "count"));
        return Symbols{start, count};
    }
    if (keyword == "TICKS") {
        EA_SIM_TRY(symbol, f.text(1, "symbol"));
        EA_SIM_TRY(first, f.count(2, "interval"));
        EA_SIM_TRY(second, f.count(3, "tick count"));
        return Ticks{symbol, first, second};
    }
    if (keyword == "UNTICKS") return Unticks{f.symbol_or_all(1)};
    if (keyword == "CLOSEALL") return parse_close_all(f);
    if (keyword == "MODIFY") {
        EA_SIM_TRY(ticket, f.whole(1, "ticket"));
        EA_SIM_TRY(sl, level(f, 2, "stop"));
        EA_SIM_TRY(tp, level(f, 3, "target"));
        return Modify{ticket, sl, tp};
    }
    if (keyword == "CLOSEPARTIAL") {
        EA_SIM_TRY(ticket, f.whole(1, "ticket"));
        EA_SIM_TRY(lots, f.decimal(2, "lots"));
        return ClosePartial{ticket, lots};
    }
    if (keyword == "BUY" || keyword == "SELL") return parse_order(f);
    return fail("UNKNOWN_ACTION", fmt::format("unknown command `{}`", keyword));
}

#undef EA_SIM_TRY

std::string_view command_keyword(const bridge::EaRequest& request) { return std::visit(KeywordOf{}, request); }

std::optional<std::string> named_symbol(const bridge::EaRequest& request) { return std::visit(SymbolOf{}, request); }

}  // namespace vostrel::ea_sim
