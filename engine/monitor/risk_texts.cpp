#include "engine/monitor/risk_texts.hpp"

#include <string_view>

#include <fmt/format.h>

#include "core/log.hpp"
#include "engine/monitor/emergency.hpp"
#include "engine/monitor/loss_views.hpp"
#include "engine/monitor/protection_check.hpp"
#include "engine/monitor/risk_event.hpp"
#include "engine/monitor/stop_texts.hpp"

namespace vostrel::engine {

namespace {

constexpr std::string_view kEmergencyCode = "EMERGENCY_CLOSE_UNVERIFIED";

// The gate's answer from the current account's stored emergency close.
std::optional<Refusal> emergency_hold(Engine& engine) {
    auto stored = emergency_close_lookup(engine);
    if (!stored) {
        log::error(kEngineLogTarget, "the emergency close can't be read ({}); new orders stay held",
                   stored.error().text());
        return Refusal{std::string(kEmergencyCode),
                       "an emergency close can't be verified because its record can't be read; new orders wait "
                       "until you acknowledge it"};
    }
    if (!*stored) return std::nullopt;
    return Refusal{std::string(kEmergencyCode),
                   fmt::format("an emergency close ({}) isn't verified flat yet; new orders wait until MetaTrader "
                               "shows no open position or you acknowledge it",
                               trigger_label((*stored)->trigger))};
}

}  // namespace

std::optional<Refusal> risk_gate_text(Engine& engine) {
    if (!current_account(engine)) return std::nullopt;
    if (auto held = emergency_hold(engine)) return held;
    for (const auto& check : load_protection_checks(engine)) {
        if (check.state != CheckState::Unprotected) continue;
        return Refusal{"UNPROTECTED_POSITION",
                       fmt::format("{} has no stop loss at the broker; add a stop, close it or acknowledge it on "
                                   "the Trade page before new orders",
                                   position_label(check))};
    }
    return std::nullopt;
}

std::optional<std::string> risk_state_text(Engine& engine, LossCells& cells) {
    if (engine.risk_limits.lock()->trading_halted) return "trading is halted";
    // Read through the roll, so yesterday's halt never shows after the reset hour.
    if (auto day = day_tracker_get(engine, cells); day && day->loss_halted) {
        return "daily loss limit reached; new orders stop until the next trading day";
    }
    const AccountState state = *cells.account_loss_state.lock();
    if (auto text = account_state_text(state, engine.engine_clock().unix_ms)) return text;
    if (auto gate = risk_gate_text(engine)) return gate->sentence;
    return std::nullopt;
}

}  // namespace vostrel::engine
