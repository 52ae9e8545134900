#pragma once
// What the trader is told about a position without a stop loss.

#include <optional>
#include <string>
#include <string_view>

#include "engine/monitor/protection_check.hpp"

namespace vostrel::engine {

// Stop repairs the app tries per check before it closes the trade.
inline constexpr int kStopRepairTries = 3;
// Sightings without a stop before a pending check turns unprotected.
inline constexpr std::uint32_t kSightingsBeforeUnprotected = 2;

// "ticket #7 BUY EURUSD", without a double space for an empty part.
std::string position_label(const ProtectionCheck& check);
// The same starting with a capital T.
std::string position_title(const ProtectionCheck& check);
// "the Lead's idea", "a strategy card", or nothing (case of letters ignored).
std::optional<std::string> approval_phrase(std::string_view source);
std::string unprotected_text(const ProtectionCheck& check);
std::string stop_restored_text(const ProtectionCheck& check);

}  // namespace vostrel::engine
