#pragma once
// Closing a terminal politely (its windows asked to close through wmctrl),
// starting it under Wine with a start-up file, and bringing it to the front.

#include <filesystem>
#include <optional>
#include <string>

#include "agents/ea_setup/setup_env.hpp"
#include "agents/ea_setup/terminal_files.hpp"
#include "core/result.hpp"

namespace vostrel::ea_setup {

// Succeeds once the terminal no longer runs (at most 60 tests, 500 ms apart).
Result<void> close_terminal(const SetupEnv& env, const std::filesystem::path& data_dir);

// `wine <exe>` in the program folder; MT5 gets "/config:<ini>", MT4 the ini alone.
// Does not wait for the terminal.
Result<void> start_terminal(const SetupEnv& env, const std::filesystem::path& data_dir, Platform platform,
                            const std::optional<std::filesystem::path>& startup_file);

// Starts the first terminal when none runs, else raises a running one's window.
Result<std::string> bring_terminal_forward(const SetupEnv& env);

}  // namespace vostrel::ea_setup
