#pragma once
// Lines the Expert Advisor sends: replies to commands, handed to their
// waiting caller or recorded as late, and lines of its own (ticks and
// others), filtered by account and announced.

#include <optional>
#include <string>
#include <string_view>

#include "engine/bridge/wire_reply.hpp"
#include "engine/core/engine.hpp"

namespace vostrel::engine {

// One reply line as the bridge received it (valid UTF-8). Never fails; what
// cannot be used is logged.
void accept_reply(Engine& engine, std::string_view line);

// The value of `key`; keys match exactly.
std::optional<std::string> btree_str_get(const bridge::ReplyFields& fields, std::string_view key);
// The value of `key` read as a decimal exactly as written (no trimming).
std::optional<double> btree_str_number(const bridge::ReplyFields& fields, std::string_view key);
// Whether CAPS lists the capability "HIST2".
bool ea_has_hist2(const bridge::ReplyFields& fields);

}  // namespace vostrel::engine
