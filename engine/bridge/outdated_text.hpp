#pragma once

#include <string_view>

namespace vostrel::bridge {

// The answer to an Expert Advisor too old for this protocol.
inline constexpr std::string_view kUpdateText =
    "This Corvale is out of date. Update it from the Kestrow Vostrel app (Settings > Connect MetaTrader).";

}  // namespace vostrel::bridge
