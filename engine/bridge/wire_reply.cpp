#include "engine/bridge/wire_reply.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/number_text.hpp"
#include "core/text_unicode.hpp"

namespace vostrel::bridge {
namespace {

// White space and NUL padding (a terminal's fixed-size buffers) at either end.
std::string_view trim_reply(std::string_view text) {
    while (true) {
        const std::size_t before = text.size();
        text = text::trim(text);
        while (!text.empty() && text.front() == '\0') text.remove_prefix(1);
        while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
        if (text.size() == before) return text;
    }
}

std::vector<std::string_view> split_tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    while (true) {
        const std::size_t bar = text.find('|');
        tokens.push_back(text.substr(0, bar));
        if (bar == std::string_view::npos) return tokens;
        text.remove_prefix(bar + 1);
    }
}

void store(ReplyFields& map, std::string key, std::string_view value) {
    map.insert_or_assign(std::move(key), std::string(value));
}

std::optional<std::string_view> field(const ReplyFields& fields, std::string_view key) {
    const auto found = fields.find(key);
    if (found == fields.end()) return std::nullopt;
    return std::string_view(found->second);
}

// A decimal exactly as sent (no trimming), when it is finite and passes `accept`.
template <class Accept>
std::optional<double> sent_decimal(const ReplyFields& fields, std::string_view key, Accept accept) {
    const auto value = field(fields, key);
    if (!value) return std::nullopt;
    const auto number = parse_wire_decimal(*value);
    if (!number || !std::isfinite(*number) || !accept(*number)) return std::nullopt;
    return number;
}

bool positive(double value) { return value > 0.0; }
bool not_negative(double value) { return value >= 0.0; }

FillState fill_state_of(const ReplyFields& fields) {
    const auto value = field(fields, "FILL_STATE");
    if (value == "FILLED") return FillState::Filled;
    if (value == "PARTIAL") return FillState::Partial;
    if (value == "PLACED") return FillState::Placed;
    return FillState::NotReported;
}

}  // namespace

std::string ReplyParseError::text() const {
    switch (reason) {
        case Reason::Empty: return "empty payload";
        case Reason::BadStatus: return "payload must start with OK or ERR, got `" + status_token + "`";
        case Reason::NoKind: return "payload has no kind/code";
    }
    return "empty payload";
}

std::expected<Ack, ReplyParseError> parse_reply_line(std::string_view text) {
    using Reason = ReplyParseError::Reason;
    const std::string_view trimmed = trim_reply(text);
    if (trimmed.empty()) return std::unexpected(ReplyParseError{Reason::Empty, {}});

    const std::vector<std::string_view> tokens = split_tokens(trimmed);
    if (tokens[0] != "OK" && tokens[0] != "ERR") {
        return std::unexpected(ReplyParseError{Reason::BadStatus, std::string(tokens[0])});
    }
    if (tokens.size() < 2) return std::unexpected(ReplyParseError{Reason::NoKind, {}});

    Ack ack;
    ack.is_err = tokens[0] == "ERR";
    ack.raw = std::string(trimmed);
    std::size_t next = 2;
    if (!ack.is_err && tokens[1] == "TICKET") {
        // Older Expert Advisors answered an order with its ticket first.
        ack.kind = "ORDER";
        next = 1;
    } else {
        ack.kind = std::string(tokens[1]);
    }
    if (ack.is_err && (tokens.size() - next) % 2 == 1) ack.detail = std::string(tokens[next++]);

    const bool sections_allowed = ack.kind == "SNAPSHOT";
    std::string_view section;
    ReplyFields* record = nullptr;
    while (next < tokens.size()) {
        const std::string_view token = tokens[next];
        if (token == "REC") {
            record = &ack.records.emplace_back();
            ++next;
            continue;
        }
        if (sections_allowed && ack.records.empty() && (token == "POSITIONS" || token == "QUOTE")) {
            section = token;
            ++next;
            continue;
        }
        const std::string_view value = next + 1 < tokens.size() ? tokens[next + 1] : std::string_view();
        next += 2;
        if (token == "REQ_ID") {
            ack.req_id = std::string(value);
        } else if (record != nullptr) {
            store(*record, std::string(token), value);
        } else if (!section.empty()) {
            store(ack.fields, std::string(section) + "." + std::string(token), value);
        } else {
            store(ack.fields, std::string(token), value);
        }
    }
    return ack;
}

std::string code_and_message(const Ack& reply) {
    return std::string(text::trim(reply.kind + " " + reply.detail.value_or("")));
}

std::optional<Fill> parse_fill_fields(const Ack& reply, double requested_lots) {
    if (reply.is_err) return std::nullopt;
    const ReplyFields& fields = reply.fields;
    Fill fill;

    if (const auto ticket_text = field(fields, "TICKET")) {
        const auto ticket = parse_wire_integer(text::trim(*ticket_text));
        if (ticket && *ticket > 0) fill.ticket = ticket;
    }
    if (const auto deal = field(fields, "DEAL")) {
        const std::string_view trimmed = text::trim(*deal);
        if (!trimmed.empty() && trimmed != "0") fill.deal = std::string(trimmed);
    }
    fill.state = fill_state_of(fields);

    const double order_lots = sent_decimal(fields, "LOTS", not_negative).value_or(requested_lots);
    switch (fill.state) {
        case FillState::NotReported:
            fill.filled_lots = order_lots;
            fill.remaining_lots = 0.0;
            break;
        case FillState::Placed:
            fill.filled_lots = 0.0;
            fill.remaining_lots = sent_decimal(fields, "REMAINING_LOTS", positive).value_or(order_lots);
            break;
        case FillState::Filled:
        case FillState::Partial:
            fill.filled_lots = sent_decimal(fields, "FILLED_LOTS", positive).value_or(order_lots);
            fill.remaining_lots = sent_decimal(fields, "REMAINING_LOTS", not_negative)
                                      .value_or(std::max(order_lots - fill.filled_lots, 0.0));
            break;
    }
    return fill;
}

std::optional<double> reply_fill_value(const ReplyFields& fields) {
    const auto state = field(fields, "FILL_STATE");
    if (!state) return std::nullopt;
    if (*state == "PLACED") return 0.0;
    return sent_decimal(fields, "FILLED_LOTS", positive);
}

}  // namespace vostrel::bridge
