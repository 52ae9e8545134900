#pragma once
// The live view of the engine's challenge for the Challenge page, the
// engine status and the companion: targets, profit, the daily and overall
// floors and rooms, trading days, consistency, what is missing to pass and
// why new orders are blocked.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/challenge/challenge_evaluation.hpp"
#include "engine/challenge/challenge_record.hpp"
#include "engine/core/engine.hpp"

namespace vostrel::challenge {

struct ChallengeStatus {
    std::int64_t id = 0;
    std::string name;
    std::string account;
    std::uint32_t phase = 1;
    std::uint32_t phases = 0;
    std::string status;
    std::string reason;
    std::int64_t start_ms = 0;
    double start_balance = 0.0;
    ChallengeRules rules;
    std::string day;
    std::int64_t day_start_ms = 0;
    std::int64_t next_reset_ms = 0;
    std::optional<double> balance;
    std::optional<double> equity;
    std::optional<double> open_pl;
    std::optional<double> profit;
    std::optional<double> target_pct;
    std::optional<double> target_money;
    std::optional<double> day_start_reference;
    bool day_estimated = false;
    std::optional<double> daily_limit;
    std::optional<double> daily_loss;
    std::optional<double> daily_floor;
    std::optional<double> daily_room;
    std::optional<double> overall_limit;
    std::optional<double> overall_floor;
    std::optional<double> overall_drawdown;
    std::optional<double> overall_room;
    std::optional<double> equity_high;
    double buffer = 0.0;
    std::optional<double> user_daily_room;
    std::optional<double> effective_daily_room;
    double effective_max_lots = 0.0;
    std::uint32_t trading_days = 0;
    std::uint32_t min_trading_days = 0;
    std::optional<ConsistencyCheck> consistency;
    std::int64_t days_elapsed = 0;
    std::optional<std::int64_t> days_left;
    std::vector<std::string> pass_missing;
    std::optional<std::string> blocked;
    bool weekend_window = false;
    bool weekend_holding = false;
    std::optional<double> auto_flatten_at;
};

// What the status reads besides the challenge.
struct StatusInputs {
    std::int64_t now_ms = 0;
    double trader_max_lots = 0.0;
    double trader_daily_loss_limit_pct = 0.0;
    std::optional<double> day_start_equity;  // the day tracker's; none when unreadable
};

ChallengeStatus compute_challenge_status(const Challenge& challenge, const StatusInputs& inputs);

// The status of the engine's challenge, whatever account is connected;
// nothing when the engine holds none.
std::optional<ChallengeStatus> challenge_status(engine::Engine& engine);

nlohmann::ordered_json serialize_challenge_rules(const ChallengeRules& rules);
nlohmann::ordered_json serialize_consistency(const ConsistencyCheck& check);
nlohmann::ordered_json serialize_challenge_status(const ChallengeStatus& status);

}  // namespace vostrel::challenge
