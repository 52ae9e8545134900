#pragma once
// Risk-limit changes made outside the settings page: the maximum risk per
// trade from the phone, and halting or resuming trading from the tray. The
// engine has the last word: a change it refuses is not stored. One it takes
// is stored in the settings and saved, all under the settings lock.

#include <filesystem>
#include <functional>

#include "agents/settings/settings_save.hpp"
#include "app/tray_notifier.hpp"
#include "core/result.hpp"
#include "engine/risk/risk_limits.hpp"

namespace vostrel::app {

// The engine's own step: validates the limits and, when valid, puts them in
// force; the error is the engine's sentence.
using ApplyRiskLimits = std::function<Result<void>(const risk::RiskLimits&)>;

// Sets max_risk_per_trade_pct and lowers default_risk_pct to it when it was
// higher. Fails with the engine's sentence (nothing changed), or, when the
// file could not be written, with a sentence saying that the new limit is in
// force but will not survive a restart.
Result<void> set_max_risk_per_trade(settings::SettingsCell& settings, const std::filesystem::path& data_dir,
                                    const ApplyRiskLimits& engine, double percent);

// The tray's "halt" item: inverts trading_halted. A refusal changes nothing
// and shows nothing. When the file could not be written the trader is told,
// by a notice and a log line, that the change will not survive a restart.
void toggle_trading_halt(settings::SettingsCell& settings, const std::filesystem::path& data_dir,
                         const ApplyRiskLimits& engine, Notifier& notifier);

}  // namespace vostrel::app
