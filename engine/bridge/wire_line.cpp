#include "engine/bridge/wire_line.hpp"

#include <charconv>
#include <array>
#include <cstdint>
#include <string>
#include <type_traits>

#include "core/number_text.hpp"
#include "core/text_unicode.hpp"
#include "core/text_utf8.hpp"

namespace vostrel::bridge {
namespace {

// The Expert Advisor's field limit for an order comment.
constexpr std::size_t comment_max_code_points = 31;

template <class>
inline constexpr bool always_false = false;

bool dropped_from_wire(char32_t c) {
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F) || c == U'"' || c == U'@' || c == U'|';
}

std::string symbol_or_all(const std::optional<std::string>& symbol) {
    return symbol ? wire_text(*symbol) : std::string("ALL");
}

template <class Integer>
std::string integer_text(Integer value) {
    return std::to_string(value);
}

std::string order_comment(const request::Order& order, std::string_view command_id) {
    const std::string chosen =
        order.comment ? wire_text(*order.comment) : "vq-" + std::string(command_id);
    return std::string(text::cut_to_code_points(chosen, comment_max_code_points));
}

std::string snapshot_line(const request::Snapshot& snapshot) {
    std::string line = "SNAPSHOT|" + wire_text(snapshot.symbol);
    if (const auto* order = std::get_if<request::probe::Order>(&snapshot.probe)) {
        line += "|ORDER|";
        line += wire_word(order->side);
        line += "|" + wire_number(order->lots) + "|" + integer_text(order->sl_points);
    } else if (const auto* modify = std::get_if<request::probe::Modify>(&snapshot.probe)) {
        line += "|MODIFY|" + integer_text(modify->ticket) + "|" + wire_number(modify->new_sl);
    }
    return line;
}

std::string price_or_unchanged(const std::optional<double>& price) {
    return price ? wire_number(*price) : std::string("-1");
}

std::string two_decimals(double value) {
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, 2);
    return std::string(buffer.data(), result.ptr);
}

}  // namespace

std::string_view wire_word(Side side) { return side == Side::Buy ? "BUY" : "SELL"; }

std::string_view wire_word(PositionFilter filter) {
    switch (filter) {
        case PositionFilter::All: return "POSITIONS";
        case PositionFilter::Open: return "POSITIONSOPEN";
        case PositionFilter::Pending: return "POSITIONSPENDING";
    }
    return "POSITIONS";
}

std::string_view wire_word(CloseScope scope) {
    switch (scope) {
        case CloseScope::All: return "ALL";
        case CloseScope::Open: return "OPEN";
        case CloseScope::Pending: return "PENDING";
    }
    return "ALL";
}

std::string wire_text(std::string_view raw) {
    const std::string valid = text::to_valid_utf8(raw);
    std::string kept;
    kept.reserve(valid.size());
    const text::CodePoints code_points(valid);
    for (auto it = code_points.begin(); it != code_points.end(); ++it) {
        if (!dropped_from_wire(*it)) kept.append(valid, it.offset(), it.length());
    }
    return std::string(text::trim(kept));
}

std::string command_wire_line(const EaRequest& request, std::string_view command_id) {
    return std::visit(
        [&](const auto& r) -> std::string {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, request::Account>) {
                return "ACCOUNT";
            } else if constexpr (std::is_same_v<R, request::Positions>) {
                return std::string(wire_word(r.filter)) + "|" + symbol_or_all(r.symbol);
            } else if constexpr (std::is_same_v<R, request::Quote>) {
                return "QUOTE|" + wire_text(r.symbol);
            } else if constexpr (std::is_same_v<R, request::Bars>) {
                std::string line = "BARS|" + wire_text(r.symbol) + "|" + wire_text(r.timeframe) +
                                   "|" + integer_text(r.count);
                if (r.shift != 0) line += "|" + integer_text(r.shift);
                return line;
            } else if constexpr (std::is_same_v<R, request::Snapshot>) {
                return snapshot_line(r);
            } else if constexpr (std::is_same_v<R, request::History>) {
                return "HISTORY|" + integer_text(r.days) + "|" + symbol_or_all(r.symbol);
            } else if constexpr (std::is_same_v<R, request::Symbols>) {
                return "SYMBOLS|" + integer_text(r.start) + "|" + integer_text(r.count);
            } else if constexpr (std::is_same_v<R, request::Ticks>) {
                return "TICKS|" + wire_text(r.symbol) + "|" + integer_text(r.first) + "|" +
                       integer_text(r.second);
            } else if constexpr (std::is_same_v<R, request::Unticks>) {
                return "UNTICKS|" + symbol_or_all(r.symbol);
            } else if constexpr (std::is_same_v<R, request::CloseAll>) {
                return "CLOSEALL|" + symbol_or_all(r.symbol) + "|" + std::string(wire_word(r.scope)) +
                       "|" + wire_number(r.first_number) + "|" + wire_number(r.second_number) +
                       "|" + integer_text(r.whole_number) + "|" + std::string(command_id);
            } else if constexpr (std::is_same_v<R, request::Modify>) {
                return "MODIFY|" + integer_text(r.ticket) + "|" + price_or_unchanged(r.sl) + "|" +
                       price_or_unchanged(r.tp);
            } else if constexpr (std::is_same_v<R, request::ClosePartial>) {
                return "CLOSEPARTIAL|" + integer_text(r.ticket) + "|" + wire_number(r.lots);
            } else if constexpr (std::is_same_v<R, request::Order>) {
                return std::string(wire_word(r.side)) + "|" + wire_text(r.symbol) + "|" +
                       wire_number(r.lots) + "|" + integer_text(r.sl_points) + "|" +
                       integer_text(r.tp_points) + "|" + integer_text(r.magic) + "|" +
                       order_comment(r, command_id);
            } else {
                static_assert(always_false<R>, "every request kind has a line");
            }
        },
        request);
}

std::string command_wording(const EaRequest& request) {
    if (const auto* order = std::get_if<request::Order>(&request)) {
        return std::string(wire_word(order->side)) + " " + two_decimals(order->lots) + " " +
               std::string(text::trim(order->symbol));
    }
    if (const auto* modify = std::get_if<request::Modify>(&request)) {
        const std::string ticket = integer_text(modify->ticket);
        if (!modify->sl) return "changing ticket #" + ticket;
        if (*modify->sl < 0.00001) return "removing the stop of ticket #" + ticket;
        return "moving the stop of ticket #" + ticket + " to " + decimal_sentence_text(*modify->sl);
    }
    const std::string line = command_wire_line(request, "");
    return line.substr(0, line.find('|'));
}

}  // namespace vostrel::bridge
