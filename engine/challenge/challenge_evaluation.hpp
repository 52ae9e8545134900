#pragma once
// Judging a challenge: the consistency rule, what the phase still lacks,
// why new orders are blocked, and the evaluation of one account reading,
// which records days, the equity high and the pass or the failure.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/challenge/challenge_record.hpp"

namespace vostrel::challenge {

struct ConsistencyCheck {
    double limit_pct = 0.0;
    double best_day = 0.0;
    std::string best_day_key;
    double total_profit = 0.0;
    std::optional<double> ratio_pct;
    bool ok = true;
    std::optional<double> profit_needed;
    friend bool operator==(const ConsistencyCheck&, const ConsistencyCheck&) = default;
};

// Nothing when the percent is 0 or less.
std::optional<ConsistencyCheck> consistency_check(double percent, const std::vector<ChallengeDay>& days,
                                                  double start_balance, double balance);

// Sentences naming what the phase lacks; empty when the phase has no target.
std::vector<std::string> challenge_pass_missing(const Challenge& challenge);

// Why new orders of the challenge are blocked at the instant, or nothing.
std::optional<std::string> challenge_blocked_reason(const Challenge& challenge, std::int64_t unix_ms);

struct ChallengeEvaluation {
    std::vector<std::pair<std::string, std::string>> events;  // (code, sentence), at most one
    bool changed = false;
};

struct AccountReading {
    double equity = 0.0;
    std::optional<double> balance;
    std::optional<double> open_pl;
    std::optional<std::uint32_t> positions;
};

// Records one account reading in the challenge, changing it in place. An
// equity that is not a finite number above 0 changes nothing.
ChallengeEvaluation evaluate_challenge(Challenge& challenge, std::int64_t unix_ms, const AccountReading& reading);

}  // namespace vostrel::challenge
