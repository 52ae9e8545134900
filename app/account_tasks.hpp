#pragma once
// Two small watchers of the trading link, run as background tasks:
// "execution watch" pauses new orders after repeated rejections for want of
// a price, and "trading account" remembers the first account the engine is
// bound to as the one that trades, so other terminals get no orders.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "agents/settings/settings_save.hpp"
#include "agents/tasks/supervisor.hpp"
#include "engine/core/engine.hpp"

namespace vostrel::app {

inline constexpr std::string_view kExecutionWatchTask = "execution watch";
inline constexpr std::string_view kTradingAccountTask = "trading account";

// Each run counts afresh from the events sent after it began; it ends when
// the engine's event channel closes or the task is stopped.
tasks::MakeWork make_execution_watch_work(std::shared_ptr<engine::Engine> engine);

// When the settings name no trading account yet, `account` becomes it and
// the settings are saved; a failed save is logged and leaves the account set
// in memory. True when the setting was empty.
bool remember_trading_account(settings::SettingsCell& settings, const std::filesystem::path& data_dir,
                              const std::string& account);

// Every 5 seconds, the first check at once, until the engine is bound to an
// account: that account is remembered and the task ends.
tasks::MakeWork make_trading_account_work(std::shared_ptr<engine::Engine> engine,
                                          std::shared_ptr<settings::SettingsCell> settings,
                                          std::filesystem::path data_dir);

}  // namespace vostrel::app
