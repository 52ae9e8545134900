#pragma once
// Putting the compiled EA the program carries into a terminal's data folder,
// and bringing older installations in every terminal up to date.

#include <compare>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "agents/ea_setup/setup_env.hpp"
#include "agents/ea_setup/terminal_files.hpp"
#include "core/result.hpp"

namespace vostrel::ea_setup {

// Dot-separated numbers from the left; a piece that is not a number counts 0,
// and a list that is the start of the other is the lower.
std::strong_ordering compare_versions(std::string_view a, std::string_view b);

// The install note, or why nothing (or only the EA file) was written.
Result<std::string> install_ea_files(const SetupEnv& env, const std::filesystem::path& data_dir);

struct EaUpdateRow {
    std::string name;
    Platform platform = Platform::mt4;
    std::string data_dir;
    bool ok = false;
    std::string note;
    bool restarted = false;
    bool needs_restart = false;
};

nlohmann::ordered_json update_row_json(const EaUpdateRow& row);

// One row per terminal acted on, in discovery order.
std::vector<EaUpdateRow> update_eas(const SetupEnv& env, bool restart, bool reload_current);

}  // namespace vostrel::ea_setup
