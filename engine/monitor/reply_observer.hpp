#pragma once
// Every reply a waiting caller receives passes here first, whoever asked:
// account figures feed the loss state and the challenge; position lists
// finish placed orders, feed the stop checks and the in-flight bookkeeping;
// history finishes placed orders. So the monitor's state follows every
// reply, not only its own requests.

#include "engine/bridge/wire_reply.hpp"
#include "engine/core/engine.hpp"

namespace vostrel::engine {

// ERR replies and kinds other than ACCOUNT, SNAPSHOT, POSITIONS and HISTORY
// change nothing. Never fails; what goes wrong is logged by the steps.
void observe_reply(Engine& engine, const bridge::Ack& reply);

}  // namespace vostrel::engine
