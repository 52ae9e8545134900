#pragma once
// The "tray status" task: every 5 seconds, the first pass at once, the
// connection and risk state go into the tray's tooltip and menu texts.

#include <functional>
#include <memory>
#include <string_view>

#include "agents/settings/settings_save.hpp"
#include "agents/tasks/supervisor.hpp"
#include "app/tray.hpp"

namespace vostrel::app {

inline constexpr std::string_view kTrayStatusTask = "tray status";

// A snapshot of what the engine knows; supplied by the engine's owner.
using TrayEngineStatus = std::function<TrayEngineView()>;

// One pass: reads the companion section under the settings lock (copy
// only) and writes the tooltip and the status, halt and companion texts.
void tray_status_pass(Tray& tray, const TrayEngineView& engine, settings::SettingsCell& settings);

// The task's work. Without a tray there is nothing to write and the work
// returns at once, ending the task.
tasks::MakeWork make_tray_status_work(std::shared_ptr<Tray> tray, std::shared_ptr<settings::SettingsCell> settings,
                                      TrayEngineStatus engine_status);

}  // namespace vostrel::app
