#include "app/max_risk_per_trade.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "core/log.hpp"

namespace vostrel::app {
namespace {

constexpr std::string_view kRiskTarget = "risk";

// What became of a change the engine accepted.
struct Applied {
    risk::RiskLimits limits;
    std::optional<Error> save_error;
};

// Settings lock held from the copy to the save, so no other change can come
// between the engine's acceptance and the stored copy.
template <class Change>
Result<Applied> change_risk_limits(settings::SettingsCell& settings, const std::filesystem::path& data_dir,
                                   const ApplyRiskLimits& engine, Change change) {
    auto guard = settings::lock_settings(settings);
    risk::RiskLimits limits = guard->limits;
    change(limits);
    if (auto accepted = engine(limits); !accepted) return std::unexpected(accepted.error());
    guard->limits = limits;
    Applied applied{limits, std::nullopt};
    if (auto saved = settings::save_settings(*guard, data_dir); !saved) applied.save_error = saved.error();
    return applied;
}

}  // namespace

Result<void> set_max_risk_per_trade(settings::SettingsCell& settings, const std::filesystem::path& data_dir,
                                    const ApplyRiskLimits& engine, double percent) {
    auto applied = change_risk_limits(settings, data_dir, engine, [percent](risk::RiskLimits& limits) {
        limits.max_risk_per_trade_pct = percent;
        limits.default_risk_pct = std::min(limits.default_risk_pct, percent);
    });
    if (!applied) return std::unexpected(applied.error());
    if (applied->save_error) {
        const std::string sentence = fmt::format(
            "The new maximum risk per trade is in force, but the settings could not be saved ({}), so it will "
            "not survive a restart.",
            applied->save_error->message);
        log::warn(kRiskTarget, "{}", sentence);
        return fail(sentence);
    }
    return {};
}

void toggle_trading_halt(settings::SettingsCell& settings, const std::filesystem::path& data_dir,
                         const ApplyRiskLimits& engine, Notifier& notifier) {
    auto applied = change_risk_limits(settings, data_dir, engine,
                                      [](risk::RiskLimits& limits) { limits.trading_halted = !limits.trading_halted; });
    if (!applied) return;
    const std::string_view word = applied->limits.trading_halted ? "halted" : "resumed";
    log::warn(kRiskTarget, "Trading {} from the tray menu", word);
    if (!applied->save_error) return;
    const std::string title = fmt::format("Trading {}, but not saved", word);
    const std::string body = fmt::format(
        "The settings could not be saved ({}), so this will not survive a restart.", applied->save_error->message);
    log::warn(kRiskTarget, "{}: {}", title, body);
    notifier.notify(title, body);
}

}  // namespace vostrel::app
