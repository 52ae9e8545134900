#pragma once
// How a pre-trade check says no: a fixed reason code callers branch on and
// one sentence for the trader. The engine stores it with a blocked command.

#include <string>
#include <string_view>

#include "engine/core/engine_error.hpp"

namespace vostrel::risk {

using Refusal = engine::Refusal;

Refusal make_refusal(std::string_view code, std::string_view sentence);
// "{code}: {sentence}", the answer stored for a blocked command.
std::string refusal_text(const Refusal& refusal);

}  // namespace vostrel::risk
