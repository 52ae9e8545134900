#pragma once
// The EA's preset "Corvale.set" (bridge address and key) and the terminal's
// start-up file "vostrel-app.ini" (open an H1 chart with the EA attached),
// each in the platform's own encoding with CR LF line ends.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "agents/ea_setup/terminal_files.hpp"
#include "core/result.hpp"

namespace vostrel::ea_setup {

// "http://host", with ":port" unless the port is 80.
std::string bridge_address(std::string_view host, std::uint16_t port);

// The first brief symbol, or "EURUSD" when there is none.
std::string chart_symbol(const std::vector<std::string>& brief_symbols);

// MT5: FF FE and UTF-16LE; MT4: the UTF-8 bytes unchanged.
std::string encode_terminal_text(std::string_view text, Platform platform);

std::string preset_text(std::string_view address, std::string_view api_key);
std::string startup_text(Platform platform, std::string_view symbol);

std::filesystem::path preset_path(const std::filesystem::path& data_dir, Platform platform);
std::filesystem::path startup_path(const std::filesystem::path& data_dir);

// The preset (mode 0600: it holds the key), then the start-up file. The note
// names the chart; a failure's note is the system's description.
Result<std::string> write_bridge_ea_files(const std::filesystem::path& data_dir, Platform platform,
                                          std::string_view address, std::string_view api_key,
                                          std::string_view symbol);

}  // namespace vostrel::ea_setup
