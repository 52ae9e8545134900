#pragma once
// Starting other programs with a fixed argument list and no shell: one run
// that waits and captures standard output, one start that does not wait.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result.hpp"

namespace vostrel::ea_setup {

struct ChildRun {
    std::string program;                 // looked up through PATH when it has no "/"
    std::vector<std::string> args;       // without the program name
    std::string input;                   // written to standard input, then closed
    std::vector<std::pair<std::string, std::string>> env;  // added to (or replacing in) ours
    std::optional<std::filesystem::path> working_dir;
};

// A run of `program` with `args` and nothing else set.
inline ChildRun command(std::string program, std::vector<std::string> args) {
    ChildRun run;
    run.program = std::move(program);
    run.args = std::move(args);
    return run;
}

struct ChildOutput {
    int exit_code = -1;  // -1 when it ended by a signal
    std::string out;
};

// Waits without a time limit. Fails only when the program cannot be started.
Result<ChildOutput> run_and_wait(const ChildRun& run);

// Starts the program and returns at once; a detached reaper collects its exit
// status so no zombie stays behind.
Result<void> start_detached(const ChildRun& run);

}  // namespace vostrel::ea_setup
