#include "app/ea_setup_commands.hpp"

#include <utility>

#include "agents/ea_setup/discovery.hpp"
#include "agents/ea_setup/ea_install.hpp"
#include "agents/ea_setup/hosts_entry.hpp"
#include "agents/ea_setup/one_click.hpp"
#include "core/command_args.hpp"

namespace vostrel::app {
namespace {

// Pages may only name a terminal folder of the searched Wine prefixes, so a
// command never writes anywhere else.
Result<std::filesystem::path> terminal_folder(const ea_setup::SetupEnv& env, const std::string& data_dir) {
    auto known = ea_setup::known_data_dir(env, data_dir);
    if (!known) return fail("not a MetaTrader data folder (no MQL4 or MQL5 inside)");
    return *known;
}

ea_setup::ConnectInputs connect_inputs(AppState& state) {
    ea_setup::ConnectInputs inputs;
    {
        const auto settings = settings::lock_settings(state.settings);
        inputs.host = settings->bridge_host;
        inputs.bridge_port = settings->bridge_port;
        inputs.api_key = settings->api_key;
        inputs.brief_symbols = settings->brief.symbols;
    }
    inputs.listen_port = state.bound_port->load();
    return inputs;
}

}  // namespace

ea_setup::StatusInputs setup_status_inputs(AppState& state) {
    ea_setup::StatusInputs inputs;
    {
        const auto settings = settings::lock_settings(state.settings);
        inputs.host = settings->bridge_host;
        inputs.bridge_port = settings->bridge_port;
    }
    inputs.listen_port = state.bound_port->load();
    return inputs;
}

std::optional<ea_setup::SetupStatus> cached_setup_status(std::shared_ptr<AppState> state,
                                                         const std::shared_ptr<const EaSetup>& setup) {
    return ea_setup::cached_setup_status(setup->env, setup->cache,
                                         [state = std::move(state)] { return setup_status_inputs(*state); });
}

void register_ea_setup_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state,
                                std::shared_ptr<const EaSetup> setup) {
    dispatcher.register_handler(
        "setup_status", [state, setup](const CommandContext&, const nlohmann::json&) -> Result<AnswerJson> {
            return ea_setup::setup_status_json(
                ea_setup::compute_setup_status(setup->env, setup_status_inputs(*state), *setup->cache));
        });
    dispatcher.register_handler(
        "install_ea", [setup](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            auto data_dir = ArgsReader(context.command, args).required<std::string>("dataDir");
            if (!data_dir) return std::unexpected(data_dir.error());
            auto folder = terminal_folder(setup->env, *data_dir);
            if (!folder) return std::unexpected(folder.error());
            auto note = ea_setup::install_ea_files(setup->env, *folder);
            if (!note) return std::unexpected(note.error());
            return AnswerJson(*note);
        });
    dispatcher.register_handler(
        "update_eas", [setup](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            const ArgsReader reader(context.command, args);
            auto restart = reader.required<bool>("restart");
            if (!restart) return std::unexpected(restart.error());
            auto reload = reader.required<bool>("reloadCurrent");
            if (!reload) return std::unexpected(reload.error());
            AnswerJson rows = AnswerJson::array();
            for (const auto& row : ea_setup::update_eas(setup->env, *restart, *reload)) {
                rows.push_back(ea_setup::update_row_json(row));
            }
            return rows;
        });
    dispatcher.register_handler(
        "add_hosts_entry", [state, setup](const CommandContext&, const nlohmann::json&) -> Result<AnswerJson> {
            const auto inputs = setup_status_inputs(*state);
            auto written =
                ea_setup::write_hosts_entry(setup->env, inputs.host, inputs.bridge_port, inputs.listen_port);
            if (!written) return std::unexpected(written.error());
            return AnswerJson(nullptr);
        });
    dispatcher.register_handler(
        "connect_one_click",
        [state, setup](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            const ArgsReader reader(context.command, args);
            auto data_dir = reader.required<std::string>("dataDir");
            if (!data_dir) return std::unexpected(data_dir.error());
            auto restart = reader.required<bool>("restart");
            if (!restart) return std::unexpected(restart.error());
            auto folder = terminal_folder(setup->env, *data_dir);
            if (!folder) return std::unexpected(folder.error());
            auto result = ea_setup::connect_one_click(setup->env, connect_inputs(*state), *folder, *restart);
            if (!result) return std::unexpected(result.error());
            return ea_setup::one_click_json(*result);
        });
}

}  // namespace vostrel::app
