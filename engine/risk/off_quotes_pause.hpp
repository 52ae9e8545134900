#pragma once
// The off-quotes pause: when the broker rejects orders again and again for
// want of a price (off quotes, requotes, price changed, trade timeout), new
// orders are paused for ten minutes rather than sent into the same wall.

#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/bridge/wire_reply.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/engine_event.hpp"

namespace vostrel::risk {

inline constexpr std::int64_t kRejectionWindowMs = 300'000;
inline constexpr std::int64_t kOffQuotesPauseMs = 600'000;
inline constexpr std::string_view kOffQuotesPauseReason = "repeated off-quotes rejections (no price from the broker)";

// The kind (upper-cased) names OFF_QUOTES, REQUOTE, PRICE_CHANGED or
// TIMEOUT, or the detail holds 136, 138, 135 or 128 as a whole run of digits.
bool is_requote_rejection(const bridge::Ack& reply);

// The requote-type rejections of the last five minutes.
class RejectionCount {
public:
    // Counts one at `now_ms`. True when it is the third within the window;
    // the count then starts again from nothing.
    bool third_within_window(std::int64_t now_ms);

private:
    std::vector<std::int64_t> times_;
};

// One engine event: a command rejected for want of a price is counted, and
// the third within five minutes pauses new orders until ten minutes after
// it (replacing a pause in force). A pause that fails is logged.
void observe_for_off_quotes(engine::Engine& engine, RejectionCount& count, const engine::EngineEvent& event);

}  // namespace vostrel::risk
