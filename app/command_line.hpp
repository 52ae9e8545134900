#pragma once
// The program's command line: vostrel [--headless] [--minimized] [--data-dir DIR] [--page-port N]

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vostrel::app {

struct CommandLine {
    bool headless = false;
    bool minimized = false;  // given by start at login
    std::optional<std::string> data_dir;
    std::optional<std::uint16_t> page_port;
};

Result<CommandLine> parse_command_line(std::span<const std::string_view> args);

inline constexpr std::string_view kUsage =
    "usage: vostrel [--headless] [--minimized] [--data-dir DIR] [--page-port N]";

}  // namespace vostrel::app
