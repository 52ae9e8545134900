#include "engine/monitor/stop_texts.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

namespace vostrel::engine {

namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b,
                              [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// Who opened the trade, when the app opened it.
std::optional<std::string> opener_text(std::string_view source) {
    if (same_ignoring_case(source, "auto")) return "It is an auto-mode trade";
    if (same_ignoring_case(source, "lead_approved")) {
        return fmt::format("It is a trade you approved from {}{}", "the Lead's idea", "");
    }
    if (same_ignoring_case(source, "strategy_approved")) {
        return fmt::format("It is a trade you approved from {}{}", "a strategy card",
                           " (the trend desk, the trend portfolio or one of your rules)");
    }
    return std::nullopt;
}

}  // namespace

std::string position_label(const ProtectionCheck& check) {
    const std::string joined = fmt::format("ticket #{} {} {}", check.ticket, check.side, check.symbol);
    std::string label;
    for (std::size_t i = 0; i < joined.size(); ++i) {
        label += joined[i];
        if (joined[i] == ' ' && i + 1 < joined.size() && joined[i + 1] == ' ') ++i;
    }
    return label;
}

std::string position_title(const ProtectionCheck& check) {
    std::string title = position_label(check);
    if (!title.empty()) title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
    return title;
}

std::optional<std::string> approval_phrase(std::string_view source) {
    if (same_ignoring_case(source, "lead_approved")) return "the Lead's idea";
    if (same_ignoring_case(source, "strategy_approved")) return "a strategy card";
    return std::nullopt;
}

std::string unprotected_text(const ProtectionCheck& check) {
    const std::string why =
        check.stops_error ? fmt::format("MetaTrader couldn't set it after the fill ({})", *check.stops_error)
                          : fmt::format("the order asked for one, but the position still had none after {} checks",
                                        kSightingsBeforeUnprotected);
    const std::string title = position_title(check);
    const auto who = opener_text(check.source);
    if (!who) {
        return fmt::format(
            "{} has no stop loss at the broker: {}. Add a stop with Edit SL/TP or close it; new "
            "orders on this account wait until it is protected, closed or you acknowledge it.",
            title, why);
    }
    if (check.sl_price) {
        return fmt::format(
            "{} has no stop loss at the broker: {}. {}: the app sets the stop again (up to {} "
            "tries) and closes the trade if it still can't. New orders on this account wait until "
            "it is protected, closed or you acknowledge it (acknowledging stops the automatic "
            "close).",
            title, why, *who, kStopRepairTries);
    }
    return fmt::format(
        "{} has no stop loss at the broker: {}. {}, but the app couldn't work out the stop it "
        "asked for, so it doesn't set one or close the trade: add a stop with Edit SL/TP or close "
        "it. New orders on this account wait until it is protected, closed or you acknowledge it.",
        title, why, *who);
}

std::string stop_restored_text(const ProtectionCheck& check) {
    const auto phrase = approval_phrase(check.source);
    return fmt::format("{} has its stop loss at the broker again (set again by the app{}).", position_title(check),
                       phrase ? fmt::format("; you approved it from {}", *phrase) : std::string());
}

}  // namespace vostrel::engine
