#include "agents/ea_setup/ea_preset.hpp"

#include <system_error>

#include <fmt/format.h>

#include "core/durable_file.hpp"
#include "core/text_encoding.hpp"

namespace vostrel::ea_setup {
namespace fs = std::filesystem;
namespace {

std::string crlf_lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

Result<void> create_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail(file::os_error_text(ec.value()));
    return {};
}

}  // namespace

std::string bridge_address(std::string_view host, std::uint16_t port) {
    return port == 80 ? fmt::format("http://{}", host) : fmt::format("http://{}:{}", host, port);
}

std::string chart_symbol(const std::vector<std::string>& brief_symbols) {
    return brief_symbols.empty() ? std::string("EURUSD") : brief_symbols.front();
}

std::string encode_terminal_text(std::string_view text, Platform platform) {
    if (platform == Platform::mt4) return std::string(text);
    return "\xFF\xFE" + text::utf8_to_utf16(text, text::ByteOrder::little_endian);
}

std::string preset_text(std::string_view address, std::string_view api_key) {
    return crlf_lines({fmt::format("ApiBaseUrl={}", address), fmt::format("ApiKey={}", api_key), "PollSeconds=1"});
}

std::string startup_text(Platform platform, std::string_view symbol) {
    const std::string heading = "; Written by Kestrow Vostrel: opens a chart with Corvale attached.";
    const std::string symbol_line = fmt::format("Symbol={}", symbol);
    if (platform == Platform::mt4) {
        return crlf_lines({heading, "ExpertsEnable=true", "ExpertsTrades=true", "ExpertsDllImport=false", symbol_line,
                           "Period=H1", "Expert=Corvale", "ExpertParameters=Corvale.set"});
    }
    return crlf_lines({heading, "[Experts]", "AllowLiveTrading=1", "AllowDllImport=0", "Enabled=1", "Account=0",
                       "Profile=0", "[StartUp]", "Expert=Corvale", "ExpertParameters=Corvale.set", symbol_line,
                       "Period=H1"});
}

fs::path preset_path(const fs::path& data_dir, Platform platform) {
    return data_dir / mql_folder(platform) / "Presets" / "Corvale.set";
}

fs::path startup_path(const fs::path& data_dir) { return data_dir / "config" / "vostrel-app.ini"; }

Result<std::string> write_bridge_ea_files(const fs::path& data_dir, Platform platform, std::string_view address,
                                          std::string_view api_key, std::string_view symbol) {
    const fs::path preset = preset_path(data_dir, platform);
    if (auto made = create_folder(preset.parent_path()); !made) return std::unexpected(made.error());
    if (auto written = file::write_durably(preset, encode_terminal_text(preset_text(address, api_key), platform), 0600);
        !written) {
        return std::unexpected(written.error());
    }
    const fs::path startup = startup_path(data_dir);
    if (auto made = create_folder(startup.parent_path()); !made) return std::unexpected(made.error());
    if (auto written = file::write_durably(startup, encode_terminal_text(startup_text(platform, symbol), platform), 0644);
        !written) {
        return std::unexpected(written.error());
    }
    return fmt::format("address and key written for the EA; it opens on a {} H1 chart", symbol);
}

}  // namespace vostrel::ea_setup
