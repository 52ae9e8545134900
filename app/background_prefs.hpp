#pragma once
// The page commands of the "prefs" section (keep running in the background,
// start at login, start hidden, background switches, watchdog), and the
// answer to hiding the main window, which is a browser page here.

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "agents/settings/settings_save.hpp"
#include "app/app_state.hpp"
#include "app/autostart.hpp"
#include "app/command_dispatcher.hpp"
#include "core/result.hpp"

namespace vostrel::app {

// The section as stored, except that launch_at_login is the start-at-login
// entry's own state whenever it can be read.
nlohmann::ordered_json get_app_prefs(settings::SettingsCell& settings, const StartAtLogin& start_at_login);

// The "prefs" argument, missing keys taking their defaults. A value of the
// wrong type fails with a sentence naming the argument and the command.
Result<settings::AppPrefs> read_app_prefs_argument(std::string_view command, const nlohmann::json& args);

// Checks the watchdog numbers, switches start at login to the requested
// state, then stores the section (keeping background_notice_shown) and saves
// it. When the save fails, a start-at-login switch made here is undone and
// the failure says so; the other new values stay in force for this run.
Result<void> set_app_prefs(settings::SettingsCell& settings, const std::filesystem::path& data_dir,
                           StartAtLogin& start_at_login, const settings::AppPrefs& requested);

// Whether start-up keeps the main window closed: only a start at login
// ("--minimized") of a trader who runs in the background and starts hidden.
bool keep_main_window_hidden_at_start(bool launched_minimized, const settings::AppPrefs& prefs);

// A browser tab cannot be hidden; the sentence says what closing it does.
std::string hide_to_tray_refusal(bool run_in_background);

// Registers get_app_prefs, set_app_prefs and hide_to_tray. `state` and
// `start_at_login` must outlive the dispatcher's use.
void register_background_prefs_commands(CommandDispatcher& dispatcher, AppState& state,
                                        StartAtLogin& start_at_login);

}  // namespace vostrel::app
