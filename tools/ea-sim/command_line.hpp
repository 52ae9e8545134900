#pragma once
// The Expert Advisor's reading of what a poll hands out: "@", the command
// id, "|", then the command line, whose first field names the command.

#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "engine/bridge/wire_request.hpp"

namespace vostrel::ea_sim {

struct HandOut {
    std::string id;
    std::string line;
};

// Nothing when the text does not start with "@" or has no "|" after a non-empty id.
std::optional<HandOut> split_hand_out(std::string_view text);

// A line the terminal cannot run fails with the code the Expert Advisor
// answers: UNKNOWN_ACTION for a command it does not know, INVALID_PARAMS
// for fields it cannot read.
Result<bridge::EaRequest> parse_command_line(std::string_view line);

// The first field of the request's line: "BUY", "SELL", "MODIFY", "SNAPSHOT", ...
std::string_view command_keyword(const bridge::EaRequest& request);

// The symbol a request names, if it names exactly one.
std::optional<std::string> named_symbol(const bridge::EaRequest& request);

}  // namespace vostrel::ea_sim
