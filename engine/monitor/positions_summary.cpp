#include "engine/monitor/positions_summary.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "core/number_text.hpp"

namespace vostrel::engine {

namespace {

std::optional<std::size_t> count_field(const bridge::ReplyFields& fields, std::string_view key) {
    const auto found = fields.find(key);
    if (found == fields.end()) return std::nullopt;
    const auto value = parse_wire_integer(found->second);
    if (!value || *value < 0) return std::nullopt;
    return static_cast<std::size_t>(*value);
}

bool field_is(const bridge::ReplyFields& fields, std::string_view key, std::string_view value) {
    const auto found = fields.find(key);
    return found != fields.end() && found->second == value;
}

}  // namespace

bool is_market_position(const bridge::ReplyFields& row) {
    return field_is(row, "TYPE", "BUY") || field_is(row, "TYPE", "SELL");
}

std::optional<PositionsSummary> parse_positions_summary(const bridge::Ack& reply) {
    if (reply.is_err || reply.fields.empty()) return std::nullopt;
    const auto account = reply.fields.find("ACCOUNT");
    if (account == reply.fields.end()) return std::nullopt;
    bool complete = false;
    if (reply.kind == "SNAPSHOT") {
        if (const auto market = count_field(reply.fields, "MARKET_COUNT")) {
            complete = static_cast<std::size_t>(std::ranges::count_if(reply.records, is_market_position)) == *market;
        } else {
            complete = count_field(reply.fields, "POSITIONS.COUNT") == reply.records.size();
        }
    } else if (reply.kind == "POSITIONS") {
        const auto filter = reply.fields.find("FILTER");
        if (filter != reply.fields.end() && filter->second != "ALL") return std::nullopt;
        if (field_is(reply.fields, "STATE", "PENDING")) return std::nullopt;
        complete = count_field(reply.fields, "COUNT") == reply.records.size();
    } else {
        return std::nullopt;
    }
    return PositionsSummary{account->second, reply.records, complete};
}

}  // namespace vostrel::engine
