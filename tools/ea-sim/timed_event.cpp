#include "tools/ea-sim/timed_event.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/number_text.hpp"

namespace vostrel::ea_sim {

bool is_login(std::string_view text) {
    return !text.empty() && text.size() <= 20 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Result<TimedEvent> parse_timed_event(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
        return fail(fmt::format("`{}` is not an event: write SECONDS:EVENT, for example 30:stop-polling.", text));
    }
    const auto seconds = parse_wire_integer(text.substr(0, colon));
    if (!seconds || *seconds < 0 || *seconds > 7 * 86400) {
        return fail(fmt::format("`{}` does not start with a number of seconds (0 to 604800).", text));
    }
    TimedEvent event;
    event.after_ms = *seconds * 1000;
    const std::string_view what = text.substr(colon + 1);
    if (what == "stop-polling") {
        event.kind = TimedEvent::Kind::StopPolling;
    } else if (what == "resume-polling") {
        event.kind = TimedEvent::Kind::ResumePolling;
    } else if (what.starts_with("login=")) {
        event.kind = TimedEvent::Kind::Login;
        event.login = std::string(what.substr(6));
        if (!is_login(event.login)) {
            return fail(fmt::format("`{}` is not a MetaTrader login (1 to 20 digits).", event.login));
        }
    } else if (what.starts_with("move=")) {
        const std::string_view move = what.substr(5);
        const auto colon_at = move.find(':');
        const auto delta =
            colon_at == std::string_view::npos ? std::nullopt : parse_wire_decimal(move.substr(colon_at + 1));
        if (colon_at == 0 || !delta || !std::isfinite(*delta) || *delta == 0.0) {
            return fail(fmt::format(
                "`{}` is not a price move: write move=SYMBOL:DELTA, for example move=EURUSD:-0.003.", what));
        }
        event.kind = TimedEvent::Kind::Move;
        event.symbol = std::string(move.substr(0, colon_at));
        event.delta = *delta;
    } else {
        return fail(fmt::format(
            "`{}` names no event: use stop-polling, resume-polling, login=N or move=SYMBOL:DELTA.", what));
    }
    return event;
}

}  // namespace vostrel::ea_sim
