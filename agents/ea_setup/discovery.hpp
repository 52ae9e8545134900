#pragma once
// Every MetaTrader terminal in the searched Wine prefixes, with its EA's
// state and, for a running one, what today's logs say about the EA.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/ea_setup/setup_env.hpp"
#include "agents/ea_setup/terminal_files.hpp"

namespace vostrel::ea_setup {

struct TerminalInfo {
    std::string data_dir;
    Platform platform = Platform::mt4;
    bool running = false;
    std::optional<std::string> install_dir;
    std::string name;
    bool ea_installed = false;
    bool ea_compiled = false;
    std::optional<std::string> ea_version;
    std::optional<std::string> blocked_url;
    bool ea_removed = false;
};

nlohmann::ordered_json terminal_json(const TerminalInfo& terminal);

// Never fails: what cannot be read leaves a terminal out or a field empty.
std::vector<TerminalInfo> discover_terminals(const SetupEnv& env);

// The installed EA's version: the version note beside a compiled EA, else the
// source's "#property version" line.
std::optional<std::string> installed_ea_version(const std::filesystem::path& experts, Platform platform,
                                                bool compiled);

// The terminal's executable, in its program folder, runs in its prefix.
bool terminal_running(const SetupEnv& env, const std::filesystem::path& data_dir);

// The processes running that executable (empty without a program folder).
std::vector<pid_t> terminal_processes(const SetupEnv& env, const std::filesystem::path& data_dir);

// The Terminal folders of the searched prefixes that exist, without repeats.
std::vector<std::filesystem::path> terminal_roots(const SetupEnv& env);

// The data folder a page named, when it lies directly in one of those roots.
std::optional<std::filesystem::path> known_data_dir(const SetupEnv& env, const std::string& data_dir);

}  // namespace vostrel::ea_setup
