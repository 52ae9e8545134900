#include "app/background_tasks.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include <fmt/format.h>

namespace vostrel::app {
namespace {

std::optional<StartPoint> catalogue_point(std::string_view name) {
    const auto it = std::find_if(task_catalogue.begin(), task_catalogue.end(),
                                 [&](const CatalogueEntry& entry) { return entry.name == name; });
    if (it == task_catalogue.end()) return std::nullopt;
    return it->point;
}

}  // namespace

Result<void> start_background_tasks(StartPoint point, const TaskBodies& bodies, const SpawnTask& spawn) {
    std::vector<const TaskRow*> due;
    for (const auto& row : registration_table) {
        const auto row_point = catalogue_point(row.name);
        if (!row_point) return fail(fmt::format("the background task {} is not in the catalogue", row.name));
        if (*row_point != point) continue;
        if (!(bodies.*row.body)) return fail(fmt::format("the background task {} has no body", row.name));
        due.push_back(&row);
    }
    for (const TaskRow* row : due) spawn(std::string(row->name), bodies.*row->body);
    return {};
}

tasks::WatchdogInputs watchdog_inputs(const std::shared_ptr<AppState>& state,
                                      std::shared_ptr<tasks::WatchdogState> watchdog,
                                      const tasks::Supervisor& supervisor) {
    tasks::WatchdogInputs inputs;
    inputs.state = std::move(watchdog);
    // The settings live inside the application state; the task keeps the whole state alive.
    inputs.settings = std::shared_ptr<settings::SettingsCell>(state, &state->settings);
    inputs.history = state->history;
    inputs.troubled_tasks = [&supervisor] { return supervisor.troubled_tasks(); };
    inputs.clock = std::make_shared<time::SystemWallClock>();
    return inputs;
}

}  // namespace vostrel::app
