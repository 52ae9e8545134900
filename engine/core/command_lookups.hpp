#pragma once
// Reading the order log back by time range, and announcing a command's
// stored state to the rest of the program.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "core/sqlite.hpp"
#include "engine/core/command_rows.hpp"
#include "engine/core/engine.hpp"

namespace vostrel::engine {

// Newest first (same millisecond: id descending); `from_ms` inclusive,
// `to_ms` exclusive, a missing bound leaves that side open.
Result<std::vector<CommandRow>> commands_between(sql::Connection& db, std::optional<std::int64_t> from_ms,
                                                 std::optional<std::int64_t> to_ms, std::uint32_t limit);

// Sends the "command" event with the row's stored state and reply; nothing
// when the row is missing or cannot be read.
void emit_command_event(Engine& engine, std::string_view id);

}  // namespace vostrel::engine
