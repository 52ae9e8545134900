#pragma once
// The one status object the page shows: the Expert Advisor link, the queue,
// the risk limits and loss state, the emergency close and stop checks of the
// current account, and the bridge settings and server state.

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_state.hpp"
#include "core/result.hpp"
#include "engine/core/engine_status.hpp"
#include "engine/monitor/emergency.hpp"
#include "engine/monitor/loss_state.hpp"
#include "engine/monitor/protection_check.hpp"

namespace vostrel::app {

// The version of the Expert Advisor files this program installs.
inline constexpr const char* kBundledEaVersion = "3.05";

// "http://" and the host, with ":" and the port unless it is 80.
std::string ea_base_url(std::string_view host, std::uint16_t port);

nlohmann::ordered_json serialize_day_state(const engine::DayStatus& day);
nlohmann::ordered_json serialize_risk_state(const engine::AccountState& state);
nlohmann::ordered_json serialize_ea_refused(const std::optional<engine::RefusedView>& refused);
nlohmann::ordered_json serialize_emergency_status(const std::optional<engine::Emergency>& record);
nlohmann::ordered_json serialize_protection_status(const std::vector<engine::ProtectionCheck>& checks);

// Fails only when the day's trade count cannot be read from "trading.db".
Result<nlohmann::ordered_json> status_json(AppState& state);

}  // namespace vostrel::app
