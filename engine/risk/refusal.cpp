#include "engine/risk/refusal.hpp"

namespace vostrel::risk {

Refusal make_refusal(std::string_view code, std::string_view sentence) {
    return Refusal{std::string(code), std::string(sentence)};
}

std::string refusal_text(const Refusal& refusal) { return refusal.code + ": " + refusal.sentence; }

}  // namespace vostrel::risk
