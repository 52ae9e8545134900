#include "engine/risk/off_quotes_pause.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "core/log.hpp"
#include "core/text_unicode.hpp"
#include "engine/monitor/loss_controls.hpp"

namespace vostrel::risk {
namespace {

bool names_a_missing_price(std::string_view kind) {
    const std::string upper = text::to_upper(kind);
    constexpr std::array<std::string_view, 4> words{"OFF_QUOTES", "REQUOTE", "PRICE_CHANGED", "TIMEOUT"};
    return std::any_of(words.begin(), words.end(),
                       [&upper](std::string_view word) { return upper.find(word) != std::string::npos; });
}

// MetaTrader 4's codes for the same causes, each as a number of its own.
bool holds_requote_code(std::string_view detail) {
    constexpr std::array<std::string_view, 4> codes{"136", "138", "135", "128"};
    std::size_t at = 0;
    while (at < detail.size()) {
        if (!std::isdigit(static_cast<unsigned char>(detail[at]))) {
            ++at;
            continue;
        }
        const std::size_t start = at;
        while (at < detail.size() && std::isdigit(static_cast<unsigned char>(detail[at]))) ++at;
        const std::string_view run = detail.substr(start, at - start);
        if (std::find(codes.begin(), codes.end(), run) != codes.end()) return true;
    }
    return false;
}

}  // namespace

bool is_requote_rejection(const bridge::Ack& reply) {
    return names_a_missing_price(reply.kind) || (reply.detail && holds_requote_code(*reply.detail));
}

bool RejectionCount::third_within_window(std::int64_t now_ms) {
    std::erase_if(times_, [now_ms](std::int64_t t) { return t < now_ms - kRejectionWindowMs; });
    if (times_.size() < 2) {
        times_.push_back(now_ms);
        return false;
    }
    times_.clear();
    return true;
}

void observe_for_off_quotes(engine::Engine& engine, RejectionCount& count, const engine::EngineEvent& event) {
    const auto* command = std::get_if<engine::event::Command>(&event);
    if (!command || command->state != "rejected" || !command->ack || !is_requote_rejection(*command->ack)) return;
    const std::int64_t now_ms = engine.wall_ms();
    if (!count.third_within_window(now_ms)) return;
    auto paused = engine::pause_after_loss_streak(engine, engine.loss, true, now_ms + kOffQuotesPauseMs,
                                                  std::string(kOffQuotesPauseReason));
    if (!paused) log::warn("risk", "could not pause after off-quotes rejections: {}", paused.error().message);
}

}  // namespace vostrel::risk
