#include "agents/ea_setup/one_click.hpp"

#include <fmt/format.h>

#include "agents/ea_setup/discovery.hpp"
#include "agents/ea_setup/ea_install.hpp"
#include "agents/ea_setup/ea_preset.hpp"
#include "agents/ea_setup/hosts_entry.hpp"
#include "agents/ea_setup/terminal_control.hpp"

namespace vostrel::ea_setup {
namespace {

constexpr const char* kStartStep = "Start MetaTrader with the EA attached";

// Appends the step; true when the sequence goes on.
template <class T>
bool record(OneClickResult& result, const char* name, const Result<T>& outcome, std::string success_note) {
    result.steps.push_back({name, outcome.has_value(), outcome ? std::move(success_note) : outcome.error().message});
    return outcome.has_value();
}

}  // namespace

nlohmann::ordered_json one_click_json(const OneClickResult& result) {
    nlohmann::ordered_json steps = nlohmann::ordered_json::array();
    for (const auto& step : result.steps) {
        steps.push_back({{"name", step.name}, {"ok", step.ok}, {"note", step.note}});
    }
    return {{"steps", steps}, {"launched", result.launched}, {"needs_restart", result.needs_restart}};
}

Result<OneClickResult> connect_one_click(const SetupEnv& env, const ConnectInputs& inputs,
                                         const std::filesystem::path& data_dir, bool restart) {
    const auto platform = detect_platform(data_dir);
    if (!platform) return fail(std::string(kNotDataFolder));
    const std::string symbol = chart_symbol(inputs.brief_symbols);
    OneClickResult result;

    const auto hosts = write_hosts_entry(env, inputs.host, inputs.bridge_port, inputs.listen_port);
    if (!record(result, "Let MetaTrader find the app", hosts, hosts.value_or(""))) return result;
    const auto installed = install_ea_files(env, data_dir);
    if (!record(result, "Install the Corvale EA", installed, installed.value_or(""))) return result;
    const auto written = write_bridge_ea_files(data_dir, *platform, bridge_address(inputs.host, inputs.bridge_port),
                                               inputs.api_key, symbol);
    if (!record(result, "Fill in the EA's settings", written, written.value_or(""))) return result;

    if (terminal_running(env, data_dir)) {
        if (!restart) {
            result.steps.push_back({kStartStep, false, "MetaTrader is open: it must be restarted to attach the EA"});
            result.needs_restart = true;
            return result;
        }
        if (!record(result, "Close MetaTrader", close_terminal(env, data_dir), "closed")) return result;
    }
    const auto started = start_terminal(env, data_dir, *platform, startup_path(data_dir));
    result.launched = record(
        result, kStartStep, started,
        fmt::format("started; the EA is on a {} chart with AutoTrading (MT5: Algo Trading) on (if no chart opened, "
                    "your broker names the symbol differently: set it in Settings → AI & morning brief)",
                    symbol));
    return result;
}

}  // namespace vostrel::ea_setup
