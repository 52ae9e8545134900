#pragma once
// The challenge's rules at order time: nothing when the request may go on,
// else the first rule it breaks. Without a snapshot only the rules that need
// no terminal data are decided.

#include <optional>

#include "engine/bridge/wire_request.hpp"
#include "engine/bridge/wire_snapshot.hpp"
#include "engine/core/engine.hpp"
#include "engine/risk/refusal.hpp"

namespace vostrel::challenge {

std::optional<risk::Refusal> challenge_order_gate(engine::Engine& engine, const bridge::EaRequest& request,
                                                  const bridge::TerminalSnapshot* snapshot);

}  // namespace vostrel::challenge
