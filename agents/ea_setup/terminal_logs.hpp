#pragma once
// What a running terminal logged today about the EA: a web request refused
// because the app's address is not allowed, and the EA taken off its charts.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "agents/ea_setup/terminal_files.hpp"

namespace vostrel::ea_setup {

// The refused address in one log line, or none.
std::optional<std::string> extract_blocked_url(std::string_view line);

// The address of today's latest refusal that no later "initialized" or
// "reachable again" line of the EA cancelled; may be present and empty.
std::optional<std::string> scan_experts_log(const std::filesystem::path& data_dir, Platform platform,
                                            std::string_view today);

// True when the EA was seen on charts today and is loaded on none of them now.
bool scan_terminal_journal(const std::filesystem::path& data_dir, std::string_view today);

}  // namespace vostrel::ea_setup
