#pragma once
// GET "/health" for probes, and the two routes of Expert Advisors older than
// version 3, which are only told to update.

#include <optional>
#include <string>
#include <string_view>

#include "engine/bridge/answer.hpp"
#include "engine/bridge/bridge_state.hpp"
#include "engine/bridge/query_string.hpp"

namespace vostrel::bridge {

struct NextQuery {
    std::optional<std::string> account;
    std::optional<std::string> chart;
    std::optional<std::string> platform;
};

Result<NextQuery> decode_next_query(std::string_view query);

Answer handle_health();
// Records the refusal and, after five quiet minutes, warns in the log.
Answer handle_next_outdated(BridgeState& state, const NextQuery& query);
Answer handle_ack_outdated();

}  // namespace vostrel::bridge
