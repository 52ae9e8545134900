#include "app/risk_commands.hpp"

#include <optional>
#include <string>
#include <utility>

#include "core/command_args.hpp"
#include "core/log.hpp"
#include "engine/core/engine_error.hpp"
#include "engine/monitor/loss_controls.hpp"
#include "engine/monitor/protection_check.hpp"
#include "engine/risk/engine_limits.hpp"

namespace vostrel::app {
namespace {

constexpr std::string_view kRiskTarget = "risk";

// The settings lock is held from the copy to the end of the save, and the
// engine cell is taken inside it, so the engine and the file change in the
// same order as the commands arrive.
template <class Change>
Result<void> store_risk_limits(settings::SettingsCell& settings, const std::filesystem::path& data_dir,
                               const ApplyRiskLimits& engine, Change change) {
    auto guard = settings::lock_settings(settings);
    const risk::RiskLimits limits = change(guard->limits);
    if (auto accepted = engine(limits); !accepted) return accepted;
    guard->limits = limits;
    return settings::save_settings(*guard, data_dir);
}

Result<AnswerJson> null_or_error(const Result<void>& done) {
    if (!done) return std::unexpected(done.error());
    return AnswerJson(nullptr);
}

}  // namespace

Result<void> set_risk_limits(settings::SettingsCell& settings, const std::filesystem::path& data_dir,
                             const ApplyRiskLimits& engine, risk::RiskLimits requested) {
    return store_risk_limits(settings, data_dir, engine, [&requested](const risk::RiskLimits& stored) {
        requested.trading_halted = stored.trading_halted;
        return requested;
    });
}

Result<void> set_trading_halted(settings::SettingsCell& settings, const std::filesystem::path& data_dir,
                                const ApplyRiskLimits& engine, bool halted) {
    return store_risk_limits(settings, data_dir, engine, [halted](risk::RiskLimits stored) {
        stored.trading_halted = halted;
        return stored;
    });
}

Result<bool> acknowledge_unprotected(engine::Engine& engine, std::int64_t ticket) {
    const std::optional<std::string> account = engine::current_account(engine);
    if (!account) {
        return fail("NO_ACCOUNT",
                    "no MetaTrader account is known yet; wait until the Expert Advisor has connected and try again");
    }
    const std::int64_t now_ms = engine.wall_ms();
    std::int64_t changed = 0;
    {
        // One conditional write: a row the risk monitor moved meanwhile is
        // left as it now is rather than overwritten with an older copy.
        auto db = engine.trading_db.lock();
        auto written = db->execute(
            "UPDATE protection_checks SET state = ?3, updated_at = ?4 "
            "WHERE account = ?1 AND ticket = ?2 AND state = ?5",
            *account, ticket, engine::check_state_name(engine::CheckState::Acknowledged), now_ms,
            engine::check_state_name(engine::CheckState::Unprotected));
        if (!written) return fail(engine::EngineError::database(written.error().message).text());
        changed = db->changes();
    }
    if (changed == 0) return false;
    log::warn(kRiskTarget, "Ticket {} without a stop loss acknowledged; new orders are allowed again", ticket);
    return true;
}

void register_risk_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state,
                            std::shared_ptr<engine::LossCells> loss_cells) {
    auto apply = [state](const risk::RiskLimits& limits) { return risk::set_risk_limits(*state->engine, limits); };
    dispatcher.register_handler(
        "set_risk_limits",
        [state, apply](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            auto limits = ArgsReader(context.command, args).required<risk::RiskLimits>("limits");
            if (!limits) return std::unexpected(limits.error());
            return null_or_error(set_risk_limits(state->settings, state->data_dir, apply, std::move(*limits)));
        });
    dispatcher.register_handler(
        "set_trading_halted",
        [state, apply](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            auto halted = ArgsReader(context.command, args).required<bool>("halted");
            if (!halted) return std::unexpected(halted.error());
            return null_or_error(set_trading_halted(state->settings, state->data_dir, apply, *halted));
        });
    dispatcher.register_handler(
        "clear_loss_halt", [state, loss_cells](const CommandContext&, const nlohmann::json&) -> Result<AnswerJson> {
            return null_or_error(engine::clear_loss_halt(*state->engine, *loss_cells));
        });
    dispatcher.register_handler(
        "acknowledge_max_loss", [state, loss_cells](const CommandContext&, const nlohmann::json&) -> Result<AnswerJson> {
            return null_or_error(engine::acknowledge_max_loss(*state->engine, *loss_cells));
        });
    dispatcher.register_handler(
        "clear_pause", [state, loss_cells](const CommandContext&, const nlohmann::json&) -> Result<AnswerJson> {
            return null_or_error(engine::pause_after_loss_streak(*state->engine, *loss_cells, false, 0, {}));
        });
    dispatcher.register_handler(
        "acknowledge_unprotected",
        [state](const CommandContext& context, const nlohmann::json& args) -> Result<AnswerJson> {
            auto ticket = ArgsReader(context.command, args).required<std::int64_t>("ticket");
            if (!ticket) return std::unexpected(ticket.error());
            auto acknowledged = acknowledge_unprotected(*state->engine, *ticket);
            if (!acknowledged) return std::unexpected(acknowledged.error());
            return AnswerJson(*acknowledged);
        });
}

}  // namespace vostrel::app
