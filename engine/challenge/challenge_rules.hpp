#pragma once
// What a challenge's rules mean in numbers: the built-in presets, the rules'
// validation, the challenge day's reset time, the weekend window and the
// floors and rooms shared by the live status and the order gate.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/challenge/challenge_record.hpp"

namespace vostrel::challenge {

struct ChallengePreset {
    ChallengeRules rules;
    std::string id;
    std::string label;
    std::string summary;
};

// "two_step", "one_step", "instant", "custom", in that order.
std::vector<ChallengePreset> builtin_challenge_presets();
ChallengeRules default_challenge_rules();
ChallengeState default_challenge_state();

// Nothing when acceptable, else the first failing check's sentence.
std::optional<std::string> validate_challenge_rules(const ChallengeRules& rules);

// Minutes after local midnight at which a new challenge day begins.
std::uint32_t reset_minutes(const ChallengeRules& rules);

// Whether the instant lies in the rules' weekend window (whatever no_weekend says).
bool in_weekend_window(const ChallengeRules& rules, std::int64_t unix_ms);

// The phase's profit target in percent; phase 0 counts as phase 1.
std::optional<double> phase_target_pct(const ChallengeRules& rules, std::uint32_t phase);

// The floors and rooms of the rules for one set of inputs. Nothing is rounded.
struct RuleFigures {
    std::optional<double> day_reference;  // with today's record
    std::optional<double> daily_limit;    // daily_loss_pct > 0 and today's record
    std::optional<double> daily_floor;
    std::optional<double> daily_room;     // also needs the equity
    std::optional<double> overall_limit;  // max_loss_pct > 0
    std::optional<double> overall_floor;
    std::optional<double> overall_room;   // also needs the equity
    double buffer = 0.0;
    std::optional<double> auto_flatten;   // auto_flatten_pct > 0 and a daily limit
};

RuleFigures rule_figures(const ChallengeRules& rules, double start_balance, const ChallengeDay* today,
                         std::optional<double> equity, std::optional<double> equity_high);

// Written forms of the enumerations.
std::string_view daily_basis_name(DailyBasis basis);
std::string_view drawdown_name(DrawdownMode mode);
std::string_view zone_name(ChallengeZone zone);
std::optional<DailyBasis> daily_basis_from(std::string_view text);
std::optional<DrawdownMode> drawdown_from(std::string_view text);
std::optional<ChallengeZone> zone_from(std::string_view text);

}  // namespace vostrel::challenge
