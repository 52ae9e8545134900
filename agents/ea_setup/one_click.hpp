#pragma once
// Connecting one terminal in a single action: hosts entry, EA, preset and
// start-up file, then (re)starting the terminal, each step reported.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/ea_setup/setup_env.hpp"
#include "core/result.hpp"

namespace vostrel::ea_setup {

struct ConnectInputs {
    std::string host;
    std::uint16_t bridge_port = 0;
    std::uint16_t listen_port = 0;
    std::string api_key;
    std::vector<std::string> brief_symbols;
};

struct SetupStep {
    std::string name;
    bool ok = false;
    std::string note;
};

struct OneClickResult {
    std::vector<SetupStep> steps;
    bool launched = false;
    bool needs_restart = false;
};

nlohmann::ordered_json one_click_json(const OneClickResult& result);

// Fails (with no steps) only for a folder without MQL4 or MQL5 Experts; a
// failed step ends the sequence and is the last one reported.
Result<OneClickResult> connect_one_click(const SetupEnv& env, const ConnectInputs& inputs,
                                         const std::filesystem::path& data_dir, bool restart);

}  // namespace vostrel::ea_setup
