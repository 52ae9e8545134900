#pragma once
// <data>/runtime/page-server.json: how scripts and a second start find the
// running page server and the windows' current addresses. Private (0600),
// replaced whole on every change, removed when the server stops.

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/result.hpp"

namespace vostrel::app {

struct PageServerRuntime {
    std::int64_t pid = 0;
    std::uint16_t port = 0;
    std::string main_url;
    std::string companion_url;
    std::string main_code;
    std::string companion_code;
};

std::filesystem::path runtime_file_path(const std::filesystem::path& data_dir);

// The window addresses for a port and launch code.
std::string main_window_url(std::uint16_t port, std::string_view code);
std::string companion_window_url(std::uint16_t port, std::string_view code);

Result<void> write_runtime_file(const std::filesystem::path& data_dir,
                                const PageServerRuntime& runtime);
Result<void> remove_runtime_file(const std::filesystem::path& data_dir);

}  // namespace vostrel::app
