#pragma once
// A list of positions read back from the terminal (a SNAPSHOT or an
// all-symbols POSITIONS reply): the account, its records, and whether it
// says that it lists every one of them.

#include <optional>
#include <string>
#include <vector>

#include "engine/bridge/wire_reply.hpp"

namespace vostrel::engine {

struct PositionsSummary {
    std::string account;
    std::vector<bridge::ReplyFields> rows;
    bool complete = false;
};

// Nothing for an "ERR" reply, one without fields or ACCOUNT, a list of one
// symbol or of working orders only, or any other kind of reply.
std::optional<PositionsSummary> parse_positions_summary(const bridge::Ack& reply);

// Whether a row's TYPE is exactly "BUY" or "SELL".
bool is_market_position(const bridge::ReplyFields& row);

}  // namespace vostrel::engine
