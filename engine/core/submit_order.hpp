#pragma once
// The one request path to MetaTrader for everything outside the engine's
// own background work. Queries go straight to the queue while the Expert
// Advisor is online; trading commands pass, one at a time, through the
// pre-trade checks, and a refusal is stored as a blocked command.

#include <optional>
#include <string>
#include <string_view>

#include "engine/bridge/wire_reply.hpp"
#include "engine/bridge/wire_request.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/engine_error.hpp"
#include "engine/risk/pretrade.hpp"

namespace vostrel::engine {

// The Expert Advisor's reply (an ERR reply is a normal return) or why there is none.
EngineResult<bridge::Ack> submit_order(Engine& engine, std::optional<std::string> id,
                                       const bridge::EaRequest& request, std::string_view source,
                                       std::optional<risk::LimitedLiveCap> cap = std::nullopt,
                                       std::optional<Approval> approval = std::nullopt);

// A copy of the symbol's last pre-trade quote (looked up in upper case).
std::optional<PreTradeQuote> pretrade_quote_get(Engine& engine, std::string_view symbol);

}  // namespace vostrel::engine
