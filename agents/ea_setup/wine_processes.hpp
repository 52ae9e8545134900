#pragma once
// Which processes run a terminal's executable. Wine shows a Windows program's
// path as its first command-line word ("C:\...\terminal64.exe"); a program
// started as `wine <path>` shows it as the second. The path is mapped through
// the process's own WINEPREFIX (the terminal's prefix when it has none).

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vostrel::ea_setup {

struct WineProcess {
    pid_t pid = 0;
    std::string program_name;  // lower-cased last component of its program path
};

// Every process under proc_root whose program path is `exe` inside `prefix`.
std::vector<pid_t> processes_running(const std::filesystem::path& proc_root, const std::filesystem::path& prefix,
                                     const std::filesystem::path& exe);

// Every process with its program name, for matching windows to programs.
std::vector<WineProcess> list_processes(const std::filesystem::path& proc_root);

}  // namespace vostrel::ea_setup
