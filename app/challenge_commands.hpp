#pragma once
// The Challenge page's commands: "challenge_presets", "challenge_overview",
// "challenge_start", "challenge_update", "challenge_next_phase" and
// "challenge_end". Each runs to completion on its call and answers the
// status view of the engine's challenge, or a sentence for the trader.

#include <memory>
#include <optional>
#include <string>

#include "app/app_state.hpp"
#include "app/challenge_wiring.hpp"
#include "app/command_call.hpp"
#include "app/command_dispatcher.hpp"
#include "core/result.hpp"
#include "engine/challenge/challenge_record.hpp"

namespace vostrel::app {

struct StartRequest {
    std::string name;
    challenge::ChallengeRules rules;
    double start_balance = 0.0;
    std::optional<std::int64_t> start_ms;
    std::optional<std::uint32_t> phase;
};

AnswerJson challenge_presets_json();
Result<AnswerJson> challenge_overview(AppState& state);
Result<AnswerJson> challenge_start(AppState& state, const CalendarReader& calendar, const StartRequest& request);
// Changes the running challenge's rules (and a non-blank name) in place, so
// a pass or failure the engine decides meanwhile is kept.
Result<AnswerJson> challenge_update(AppState& state, const CalendarReader& calendar, const std::string& name,
                                    const challenge::ChallengeRules& rules);
Result<AnswerJson> challenge_next_phase(AppState& state, double start_balance);
Result<AnswerJson> challenge_end(AppState& state);

void register_challenge_commands(CommandDispatcher& dispatcher, std::shared_ptr<AppState> state,
                                 CalendarReader calendar = no_calendar_releases);

}  // namespace vostrel::app
