#pragma once
// Builds the record of a refused Expert Advisor from what its request said.
// Only harmless characters survive, since the record is shown to the trader.

#include <optional>
#include <string>
#include <string_view>

#include "engine/bridge/engine_link.hpp"

namespace vostrel::bridge {

// "MT5" when the text is exactly m/M, t/T, 5; "MT4" otherwise (absent too).
std::string platform_text(std::optional<std::string_view> platform);

EaRefusal make_refusal(std::optional<std::string_view> login, std::optional<std::string_view> chart,
                       std::optional<std::string_view> platform, bool empty_key, bool outdated);

}  // namespace vostrel::bridge
