#include "engine/monitor/challenge_flatten.hpp"

#include <fmt/format.h>

#include "core/number_text.hpp"
#include "engine/challenge/challenge_day.hpp"
#include "engine/challenge/challenge_rules.hpp"

namespace vostrel::engine {

namespace {

// A loss this close below the threshold counts as reaching it.
constexpr double kTolerance = 0.000000001;

}  // namespace

std::optional<ChallengeFlatten> challenge_flatten_due(const challenge::Challenge& challenge, std::int64_t unix_ms) {
    const auto& rules = challenge.rules;
    if (challenge.state.status != "active" || !(rules.auto_flatten_pct > 0)) return std::nullopt;
    const auto day = challenge::today_challenge_day(challenge, unix_ms);
    if (!day || day->day == challenge.state.flattened_day || !challenge.state.equity) return std::nullopt;
    const auto figures =
        challenge::rule_figures(rules, challenge.start_balance, &*day, challenge.state.equity, challenge.state.equity_high);
    if (!figures.day_reference || !figures.daily_limit || !figures.auto_flatten) return std::nullopt;
    const double loss = *figures.day_reference - *challenge.state.equity;
    if (!(loss >= *figures.auto_flatten - kTolerance)) return std::nullopt;
    return ChallengeFlatten{
        day->day, fmt::format("today's loss {:.2f} reached {}% of the challenge's {:.2f} daily limit", loss,
                              decimal_sentence_text(rules.auto_flatten_pct), *figures.daily_limit)};
}

}  // namespace vostrel::engine
