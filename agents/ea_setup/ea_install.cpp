#include "agents/ea_setup/ea_install.hpp"

#include <charconv>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "agents/ea_setup/discovery.hpp"
#include "agents/ea_setup/ea_preset.hpp"
#include "agents/ea_setup/terminal_control.hpp"
#include "core/durable_file.hpp"
#include "core/text_unicode.hpp"

namespace vostrel::ea_setup {
namespace fs = std::filesystem;
namespace {

std::vector<std::uint32_t> version_numbers(std::string_view version) {
    std::vector<std::uint32_t> numbers;
    std::string_view rest = text::trim(version);
    for (;;) {
        const std::size_t dot = rest.find('.');
        const std::string_view piece = text::trim(rest.substr(0, dot));
        std::uint32_t number = 0;
        const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
        numbers.push_back(ec == std::errc() && end == piece.data() + piece.size() && !piece.empty() ? number : 0);
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return numbers;
}

bool is_current(const TerminalInfo& terminal) {
    return terminal.ea_version && !terminal.ea_version->empty() &&
           compare_versions(*terminal.ea_version, kEaFilesVersion) != std::strong_ordering::less;
}

// Close, then start with the start-up file when there is one.
Result<void> restart_terminal(const SetupEnv& env, const TerminalInfo& terminal) {
    const fs::path data_dir(terminal.data_dir);
    if (auto closed = close_terminal(env, data_dir); !closed) return closed;
    const fs::path ini = startup_path(data_dir);
    std::error_code ec;
    const bool has_ini = fs::is_regular_file(ini, ec);
    return start_terminal(env, data_dir, terminal.platform, has_ini ? std::optional(ini) : std::nullopt);
}

}  // namespace

std::strong_ordering compare_versions(std::string_view a, std::string_view b) {
    const auto left = version_numbers(a);
    const auto right = version_numbers(b);
    return left <=> right;
}

Result<std::string> install_ea_files(const SetupEnv& env, const fs::path& data_dir) {
    const auto platform = detect_platform(data_dir);
    if (!platform) return fail(std::string(kNotDataFolder));
    const fs::path payload = env.payload_dir / compiled_ea_name(*platform);
    auto compiled = file::read_file(payload);
    if (!compiled) {
        return fail(fmt::format("the compiled Corvale EA for {} is not part of this installation ({} could not be "
                                "read: {}); nothing was installed",
                                platform_text(*platform), payload.string(), compiled.error().message));
    }
    const fs::path experts = experts_dir(data_dir, *platform);
    if (auto written = file::write_durably(experts / compiled_ea_name(*platform), *compiled, 0644); !written) {
        return fail(fmt::format("could not write the EA: {}. If MetaTrader is running, close it and try again.",
                                written.error().message));
    }
    const std::string source(ea_source_name(*platform));
    for (const std::string& name : {source, source + ".bak", std::string("Corvale-compile.log")}) {
        std::error_code ignored;
        fs::remove(experts / name, ignored);
    }
    if (auto noted = file::write_durably(experts / kEaVersionFile, kEaFilesVersion, 0644); !noted) {
        return fail(fmt::format("could not write the EA's version note: {}", noted.error().message));
    }
    return fmt::format("Installed v{}. If Corvale is already on a chart, remove it and attach it again (or restart "
                       "MetaTrader) so the new version loads.",
                       kEaFilesVersion);
}

nlohmann::ordered_json update_row_json(const EaUpdateRow& row) {
    return {{"name", row.name},   {"platform", platform_text(row.platform)},
            {"data_dir", row.data_dir}, {"ok", row.ok},
            {"note", row.note},   {"restarted", row.restarted},
            {"needs_restart", row.needs_restart}};
}

std::vector<EaUpdateRow> update_eas(const SetupEnv& env, bool restart, bool reload_current) {
    std::vector<EaUpdateRow> rows;
    for (const auto& terminal : discover_terminals(env)) {
        if (!terminal.ea_installed) continue;
        EaUpdateRow row;
        row.name = terminal.name;
        row.platform = terminal.platform;
        row.data_dir = terminal.data_dir;
        if (is_current(terminal) && terminal.ea_compiled) {
            if (!(restart && reload_current && terminal.running)) continue;
            row.ok = true;
            if (auto restarted = restart_terminal(env, terminal)) {
                row.note = fmt::format("Restarted MetaTrader so the chart runs v{}.", kEaFilesVersion);
                row.restarted = true;
            } else {
                row.note = fmt::format("The EA file is already v{}, but MetaTrader could not be restarted ({}). "
                                       "Restart it yourself so the chart runs it.",
                                       kEaFilesVersion, restarted.error().message);
                row.needs_restart = true;
            }
            rows.push_back(std::move(row));
            continue;
        }
        auto installed = install_ea_files(env, terminal.data_dir);
        if (!installed) {
            row.note = installed.error().message;
        } else if (!terminal.running) {
            row.ok = true;
            row.note = *installed;
        } else if (!restart) {
            row.ok = true;
            row.note = *installed;
            row.needs_restart = true;
        } else {
            row.ok = true;
            if (auto restarted = restart_terminal(env, terminal)) {
                row.note = fmt::format("Installed v{}; MetaTrader restarted with the new EA.", kEaFilesVersion);
                row.restarted = true;
            } else {
                row.note = fmt::format("Installed v{}, but MetaTrader could not be restarted ({}). Restart it "
                                       "yourself so the chart runs the new EA.",
                                       kEaFilesVersion, restarted.error().message);
                row.needs_restart = true;
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace vostrel::ea_setup
