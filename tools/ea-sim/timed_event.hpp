#pragma once
// Things that happen to the simulated terminal at a set time after start,
// written SECONDS:EVENT:
//   stop-polling     the Expert Advisor goes silent (a frozen terminal)
//   resume-polling   it talks again
//   login=N          the terminal logs into account N (a login change)
//   move=SYMBOL:DELTA the symbol's bid jumps by DELTA (a news spike, a gap)

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vostrel::ea_sim {

struct TimedEvent {
    enum class Kind { StopPolling, ResumePolling, Login, Move };
    std::int64_t after_ms = 0;  // since the simulator started
    Kind kind = Kind::StopPolling;
    std::string login;  // for Login
    std::string symbol;  // for Move
    double delta = 0.0;  // for Move
    friend bool operator==(const TimedEvent&, const TimedEvent&) = default;
};

Result<TimedEvent> parse_timed_event(std::string_view text);

// A MetaTrader login: 1 to 20 ASCII digits.
bool is_login(std::string_view text);

}  // namespace vostrel::ea_sim
