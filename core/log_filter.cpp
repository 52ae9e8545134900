#include "core/log_filter.hpp"

#include <array>

namespace vostrel::log {
namespace {

struct Directive {
    std::string_view prefix;
    Level lowest;
};

constexpr Level kDefaultLowest = Level::warn;

// "vostrel" covers the program's own module paths and topics such as vostrel::panic.
constexpr std::array kDirectives{
    Directive{"vostrel", Level::info}, Directive{"orders", Level::info},
    Directive{"risk", Level::info},    Directive{"executor", Level::info},
    Directive{"desk", Level::info},    Directive{"bridge", Level::info},
    Directive{"alerts", Level::info},
};

// Levels are ordered from most to least severe, so "at least as severe as"
// is "not after".
constexpr bool at_least(Level level, Level lowest) {
    return static_cast<int>(level) <= static_cast<int>(lowest);
}

}  // namespace

Level lowest_level_kept(std::string_view target) {
    const Directive* best = nullptr;
    for (const auto& directive : kDirectives) {
        if (target.starts_with(directive.prefix) &&
            (best == nullptr || directive.prefix.size() > best->prefix.size())) {
            best = &directive;
        }
    }
    return best != nullptr ? best->lowest : kDefaultLowest;
}

bool output_filter_keeps(Level level, std::string_view target) {
    return at_least(level, lowest_level_kept(target));
}

}  // namespace vostrel::log
