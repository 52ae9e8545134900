#pragma once
// The page commands that change the risk limits and lift what blocks new
// orders: "set_risk_limits", "set_trading_halted", "clear_loss_halt",
// "clear_pause" and "acknowledge_unprotected".

#include <cstdint>
#include <filesystem>
#include <memory>

#include "agents/settings/settings_save.hpp"
#include "app/app_state.hpp"
#include "app/command_dispatcher.hpp"
#include "app/max_risk_per_trade.hpp"
#include "core/result.hpp"
#include "engine/core/engine.hpp"
#include "engine/monitor/loss_state.hpp"
#include "engine/risk/risk_limits.hpp"

namespace vostrel::app {

// Puts `requested` in force and stores it, keeping the halt switch the
// settings hold: this command never switches the halt. Fails with the
// validation sentence (nothing changed) or with the file error, in which
// case the engine and the in-memory settings already hold the new limits.
Result<void> set_risk_limits(settings::SettingsCell& settings, const std::filesystem::path& data_dir,
                             const ApplyRiskLimits& engine, risk::RiskLimits requested);

// The stored limits with trading_halted set to `halted`, then as above. The
// copy is validated as a whole, so stored limits the engine refuses are
// refused here too.
Result<void> set_trading_halted(settings::SettingsCell& settings, const std::filesystem::path& data_dir,
                                const ApplyRiskLimits& engine, bool halted);

// Moves the current account's "unprotected" row of `ticket` to
// "acknowledged". False when that ticket has no such row. Refused with a
// sentence while no account is known, since its rows cannot be told then.
Result<bool> acknowledge_unprotected(engine::Engine& engine, std::int64_t ticket);

// Registers the five commands. "clear_loss_halt" and "clear_pause" act on
// the engine's loss cells (the risk monitor's day tracker and account
// state). Both stay shared by the handlers.
void register_risk_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state,
                            std::shared_ptr<engine::LossCells> loss_cells);

}  // namespace vostrel::app
