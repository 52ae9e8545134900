#include "app/background_prefs.hpp"

#include <optional>

#include <fmt/format.h>

#include "core/command_args.hpp"
#include "core/json_schema.hpp"

namespace vostrel::app {
namespace {

// Puts start at login in the wanted state. The facility counts as on only
// when it answers yes. Gives the state it switched to, or nullopt when it
// was left alone.
Result<std::optional<bool>> switch_start_at_login(StartAtLogin& start_at_login, bool wanted) {
    const bool on = start_at_login.is_enabled().value_or(false);
    if (wanted && !on) {
        if (auto done = start_at_login.enable(); !done) {
            return fail(fmt::format("could not enable start at login: {}", done.error().message));
        }
        return std::optional<bool>(true);
    }
    if (!wanted && on) {
        if (auto done = start_at_login.disable(); !done) {
            return fail(fmt::format("could not disable start at login: {}", done.error().message));
        }
        return std::optional<bool>(false);
    }
    return std::optional<bool>();
}

std::string_view on_off(bool on) { return on ? "on" : "off"; }

}  // namespace

nlohmann::ordered_json get_app_prefs(settings::SettingsCell& settings, const StartAtLogin& start_at_login) {
    settings::AppPrefs prefs = settings::lock_settings(settings)->prefs;
    if (auto on = start_at_login.is_enabled()) prefs.launch_at_login = *on;
    return json::Codec<settings::AppPrefs>::to_value(prefs);
}

Result<settings::AppPrefs> read_app_prefs_argument(std::string_view command, const nlohmann::json& args) {
    return ArgsReader(command, args).required<settings::AppPrefs>("prefs");
}

Result<void> set_app_prefs(settings::SettingsCell& settings, const std::filesystem::path& data_dir,
                           StartAtLogin& start_at_login, const settings::AppPrefs& requested) {
    if (auto valid = settings::validate_app_prefs(requested); !valid) return valid;
    auto switched = switch_start_at_login(start_at_login, requested.launch_at_login);
    if (!switched) return std::unexpected(switched.error());

    std::optional<Error> save_error;
    {
        auto guard = settings::lock_settings(settings);
        const bool stored_launch = guard->prefs.launch_at_login;
        guard->prefs = settings::app_prefs_to_store(guard->prefs, requested);
        if (auto saved = settings::save_settings(*guard, data_dir); !saved) {
            save_error = saved.error();
            // The switch is undone below, so the record keeps the old value.
            if (*switched) guard->prefs.launch_at_login = stored_launch;
        }
    }
    if (!save_error) return {};
    if (!*switched) return std::unexpected(*save_error);

    // The settings say nothing of the switch: put start at login back as it was.
    const bool now_on = **switched;
    auto undone = now_on ? start_at_login.disable() : start_at_login.enable();
    if (undone) {
        return fail(fmt::format("{}; start at login was left {}", save_error->message, on_off(!now_on)));
    }
    settings::lock_settings(settings)->prefs.launch_at_login = now_on;
    return fail(fmt::format("{}; start at login is now {} and could not be switched back: {}", save_error->message,
                            on_off(now_on), undone.error().message));
}

bool keep_main_window_hidden_at_start(bool launched_minimized, const settings::AppPrefs& prefs) {
    return launched_minimized && prefs.run_in_background && prefs.start_hidden;
}

std::string hide_to_tray_refusal(bool run_in_background) {
    if (run_in_background) {
        return "A browser tab can't be hidden: close it instead, and Vostrel keeps running in the background.";
    }
    return "A browser tab can't be hidden, and closing it quits Vostrel: turn on running in the background in "
           "Settings first.";
}

void register_background_prefs_commands(CommandDispatcher& dispatcher, AppState& state,
                                        StartAtLogin& start_at_login) {
    dispatcher.register_handler("get_app_prefs",
                                [&state, &start_at_login](const CommandContext&, const nlohmann::json&)
                                    -> Result<AnswerJson> { return get_app_prefs(state.settings, start_at_login); });
    dispatcher.register_handler("set_app_prefs",
                                [&state, &start_at_login](const CommandContext& context, const nlohmann::json& args)
                                    -> Result<AnswerJson> {
                                    auto prefs = read_app_prefs_argument(context.command, args);
                                    if (!prefs) return std::unexpected(prefs.error());
                                    auto stored = set_app_prefs(state.settings, state.data_dir, start_at_login, *prefs);
                                    if (!stored) return std::unexpected(stored.error());
                                    return AnswerJson(nullptr);
                                });
    dispatcher.register_handler("hide_to_tray",
                                [&state](const CommandContext&, const nlohmann::json&) -> Result<AnswerJson> {
                                    const bool in_background = settings::lock_settings(state.settings)->prefs.run_in_background;
                                    return fail(hide_to_tray_refusal(in_background));
                                });
}

}  // namespace vostrel::app
