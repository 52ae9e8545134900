#pragma once
// The one application state: built once at start, shared by reference with
// every command handler for the life of the process. Long-lived services sit
// behind shared references inside it; tasks that outlive a call keep their
// own references to the inner cells, never to the whole state.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "agents/bars/tools_busy.hpp"
#include "agents/history/history_store.hpp"
#include "engine/core/engine.hpp"
#include "engine/monitor/loss_state.hpp"
#include "agents/settings/settings_save.hpp"
#include "core/recovering_mutex.hpp"

namespace vostrel::app {

using TextCell = RecoveringMutex<std::optional<std::string>>;

struct AppState {
    AppState(std::filesystem::path folder, std::shared_ptr<engine::Engine> trading_engine,
             history::SharedHistoryStore records, settings::Settings loaded)
        : data_dir(std::move(folder)),
          engine(std::move(trading_engine)),
          loss(engine, &engine->loss),
          history(std::move(records)),
          settings(settings::make_settings_cell(std::move(loaded))) {}

    const std::filesystem::path data_dir;
    // The one trading engine.
    const std::shared_ptr<engine::Engine> engine;
    // The engine's loss cells, shared on their own with what outlives a call.
    const std::shared_ptr<engine::LossCells> loss;
    // The error the bridge task leaves when its server cannot run; empty at start.
    std::shared_ptr<TextCell> bridge_error = std::make_shared<TextCell>();
    // The port the bridge server really listens on; 0 until it is bound.
    std::shared_ptr<std::atomic<std::uint16_t>> bound_port = std::make_shared<std::atomic<std::uint16_t>>(0);
    // The one connection to "history.db".
    const history::SharedHistoryStore history;
    // The latest progress line of a brief being written; empty at start.
    std::shared_ptr<TextCell> brief_progress = std::make_shared<TextCell>();
    // The settings the program runs with; taken through settings::lock_settings.
    settings::SettingsCell settings;
    // Claimed with an exchange, so only the caller that turned it on holds it.
    std::atomic<bool> brief_running = false;
    // One long tool job (a price download, a test run) at a time.
    const std::shared_ptr<bars::ToolsBusy> tools_busy = std::make_shared<bars::ToolsBusy>();
};

}  // namespace vostrel::app
