#include "engine/challenge/challenge_gate.hpp"

namespace vostrel::challenge {

std::optional<risk::Refusal> challenge_order_gate(engine::Engine&, const bridge::EaRequest&,
                                                  const bridge::TerminalSnapshot*) {
    return std::nullopt;
}

}  // namespace vostrel::challenge
