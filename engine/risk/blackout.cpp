#include "engine/risk/blackout.hpp"

#include <algorithm>

#include "core/text_unicode.hpp"

namespace vostrel::risk {

bool blackout_applies(const Blackout& blackout, std::string_view symbol, std::int64_t t_ms) {
    if (t_ms < blackout.start_ms || t_ms >= blackout.end_ms) return false;
    if (blackout.symbols.empty()) return true;
    const std::string upper = text::to_upper(symbol);
    return std::any_of(blackout.symbols.begin(), blackout.symbols.end(),
                       [&](const std::string& part) { return upper.find(part) != std::string::npos; });
}

}  // namespace vostrel::risk
