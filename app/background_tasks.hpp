#pragma once
// Which background tasks the start-up starts, and when. The catalogue names
// every task of the program in its fixed start order, with the point of the
// start-up sequence that starts it. The registration table holds the tasks
// whose bodies exist, in that same order: a new body is one more row at its
// place, and one more member of TaskBodies.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "agents/tasks/supervisor.hpp"
#include "agents/tasks/watchdog.hpp"
#include "app/app_state.hpp"
#include "core/result.hpp"

namespace vostrel::app {

// The points of the start-up sequence that start tasks, in order.
enum class StartPoint {
    after_engine,          // the engine is built
    after_ready,           // the application state exists and the readiness signal is set
    after_tray,            // the tray is made and the main window shown or kept hidden
    companion,             // the companion's wiring
    alert_channels,        // the alert channels' wiring
    after_companion_window,
    after_usage_recorder,  // the language-model usage recorder is installed
};

struct CatalogueEntry {
    std::string_view name;
    StartPoint point;
};

// Every background task of the program, in start order. The name is the key
// of the task's health record and stands in its log lines.
inline constexpr std::array<CatalogueEntry, 39> task_catalogue{{
    {"risk monitor", StartPoint::after_engine},
    {"MetaTrader bridge", StartPoint::after_engine},
    {"Engine events to the screen", StartPoint::after_engine},
    {"memory indexing", StartPoint::after_ready},
    {"tray status", StartPoint::after_tray},
    {"Companion (engine events)", StartPoint::companion},
    {"Companion", StartPoint::companion},
    {"Telegram alerts", StartPoint::alert_channels},
    {"Discord alerts", StartPoint::alert_channels},
    {"Urgent alerts (engine events)", StartPoint::alert_channels},
    {"Disconnect and halt alerts", StartPoint::alert_channels},
    {"scheduled AI work", StartPoint::after_companion_window},
    {"news", StartPoint::after_companion_window},
    {"price history", StartPoint::after_companion_window},  // starts the weekly AI review
    {"lead scans", StartPoint::after_companion_window},
    {"trade alerts", StartPoint::after_companion_window},
    {"trade manager", StartPoint::after_companion_window},
    {"journal", StartPoint::after_companion_window},
    {"trend desk", StartPoint::after_companion_window},
    {"my rules", StartPoint::after_companion_window},
    {"shadow mode", StartPoint::after_companion_window},
    {"execution watch", StartPoint::after_companion_window},
    {"idea scorecard", StartPoint::after_companion_window},
    {"market flows", StartPoint::after_companion_window},
    {"paper book", StartPoint::after_companion_window},
    {"trading account", StartPoint::after_companion_window},
    {"connection checks", StartPoint::after_companion_window},
    {"pilot measurement", StartPoint::after_companion_window},
    {"phone link", StartPoint::after_companion_window},
    {"phone reports", StartPoint::after_companion_window},
    {"price alerts", StartPoint::after_companion_window},
    {"Setup Radar", StartPoint::after_companion_window},
    {"Stock Radar", StartPoint::after_companion_window},
    {"earnings dates", StartPoint::after_companion_window},
    {"phone trade results", StartPoint::after_companion_window},
    {"economic calendar", StartPoint::after_usage_recorder},
    {"challenge news", StartPoint::after_usage_recorder},
    {"account upkeep", StartPoint::after_usage_recorder},
    {"auto mode watchdog", StartPoint::after_usage_recorder},
}};

// The bodies the start-up hands over, each set before its start point.
struct TaskBodies {
    tasks::MakeWork risk_monitor;
    tasks::MakeWork metatrader_bridge;
    tasks::MakeWork engine_events_to_screen;
    tasks::MakeWork tray_status;
    tasks::MakeWork journal;
    tasks::MakeWork execution_watch;
    tasks::MakeWork trading_account;
    tasks::MakeWork challenge_news;
    tasks::MakeWork auto_mode_watchdog;
};

struct TaskRow {
    std::string_view name;
    tasks::MakeWork TaskBodies::*body;
};

// The registration table: the tasks whose bodies exist, in start order.
inline constexpr std::array registration_table{
    TaskRow{"risk monitor", &TaskBodies::risk_monitor},
    TaskRow{"MetaTrader bridge", &TaskBodies::metatrader_bridge},
    TaskRow{"Engine events to the screen", &TaskBodies::engine_events_to_screen},
    TaskRow{"tray status", &TaskBodies::tray_status},
    TaskRow{"journal", &TaskBodies::journal},
    TaskRow{"execution watch", &TaskBodies::execution_watch},
    TaskRow{"trading account", &TaskBodies::trading_account},
    TaskRow{"challenge news", &TaskBodies::challenge_news},
    TaskRow{"auto mode watchdog", &TaskBodies::auto_mode_watchdog},
};

using SpawnTask = std::function<void(std::string name, tasks::MakeWork make_work)>;

// Starts the registered tasks of `point`, in table order. Fails, starting
// none of them, when one of them has no body yet.
Result<void> start_background_tasks(StartPoint point, const TaskBodies& bodies, const SpawnTask& spawn);

// What the watchdog reads from the application state: the settings, the
// history store, the supervisor's health records. Its other sources (the
// engine, the calendar, the alert path) are set on the result as they come.
tasks::WatchdogInputs watchdog_inputs(const std::shared_ptr<AppState>& state,
                                      std::shared_ptr<tasks::WatchdogState> watchdog,
                                      const tasks::Supervisor& supervisor);

}  // namespace vostrel::app
