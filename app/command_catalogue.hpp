#pragma once
// The fixed set of application commands a page may call: each name with the
// way its handler runs, the subsystem that answers for it, and whether the
// companion window may call it too. Compiled in; it never changes at run time.

#include <cstdint>
#include <span>
#include <string_view>

namespace vostrel::app {

enum class CommandKind : std::uint8_t {
    synchronous,   // quick local work, run one at a time in arrival order
    asynchronous,  // may wait (terminal, network, model, child process); runs on the pool
};

struct CommandInfo {
    std::string_view name;     // lower snake case, matched exactly
    CommandKind kind;
    int owner;                 // number of the owning subsystem
    bool companion;            // the companion window may call it as well as the main window
};

// Every command, grouped by owner.
std::span<const CommandInfo> command_catalogue();

// Exact, case-sensitive match; nullptr when the name is not a command.
const CommandInfo* find_command(std::string_view name);

// Position of a command in command_catalogue(), for tables kept beside it.
std::size_t command_index(const CommandInfo& info);

}  // namespace vostrel::app
