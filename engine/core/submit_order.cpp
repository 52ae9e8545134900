#include "engine/core/submit_order.hpp"

#include "engine/core/command_queue.hpp"

namespace vostrel::engine {

EngineResult<bridge::Ack> submit_order(Engine& engine, std::optional<std::string> id,
                                       const bridge::EaRequest& request, std::string_view source,
                                       std::optional<risk::LimitedLiveCap>, std::optional<Approval> approval) {
    if (!ea_online(engine)) return std::unexpected(EngineError::offline());
    return enqueue_and_wait(engine, std::move(id), request, source, approval);
}

std::optional<PreTradeQuote> pretrade_quote_get(Engine&, std::string_view) { return std::nullopt; }

}  // namespace vostrel::engine
