#pragma once
// POST "/x": one sealed frame in, one sealed frame out. "N" polls for the
// next command, "A" hands in a reply line. Sequence numbers must rise within
// a session, so a replayed or reordered frame is refused (409).

#include "engine/bridge/answer.hpp"
#include "engine/bridge/bridge_state.hpp"

namespace vostrel::bridge {

Answer handle_exchange(BridgeState& state, ByteView body);

}  // namespace vostrel::bridge
