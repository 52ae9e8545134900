#pragma once
// Command lines for the Expert Advisor: one line of "|"-separated fields per
// request, and the request's short wording for messages and logs.
//
// Text fields go through wire_text and decimals through wire_number
// (core/number_text.hpp), so nothing a caller passes can add a field, start
// a hand-out ("@") or break the line.

#include <string>
#include <string_view>

#include "engine/bridge/wire_request.hpp"

namespace vostrel::bridge {

// Drops control characters (U+0000..U+001F, U+007F..U+009F), double quotes,
// "@" and "|", then trims white space at both ends. Ill-formed UTF-8 is
// read lossily first, so the result is always valid text.
std::string wire_text(std::string_view text);

// The request's line. The command id goes into an order's default comment
// ("vq-" and the id) and ends a CLOSEALL line; it is written as given.
std::string command_wire_line(const EaRequest& request, std::string_view command_id);

// "BUY 0.10 EURUSD", "moving the stop of ticket #123 to 1.0875", or the
// line's keyword ("ACCOUNT", "SNAPSHOT", ...) for requests that trade nothing.
std::string command_wording(const EaRequest& request);

}  // namespace vostrel::bridge
