#pragma once
// A trading challenge (a prop-firm style evaluation run on one MetaTrader
// account): its rules, its progress day by day and the identity of the run.
// The engine keeps the current one in its `active_challenge` cell; the
// history store keeps every one as a row.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vostrel::challenge {

enum class DailyBasis { Balance = 0, Equity = 1, Higher = 2 };
enum class DrawdownMode { Static = 0, Trailing = 1 };
enum class ChallengeZone { NewYork = 0, ServerTime = 1, London = 2, CentralEurope = 3, EasternEurope = 4, Utc = 5 };

// Defaults are the rules of the "two_step" preset.
struct ChallengeRules {
    std::string preset = "two_step";
    std::vector<double> targets_pct{10.0, 5.0};
    double daily_loss_pct = 5.0;
    DailyBasis daily_basis = DailyBasis::Higher;
    bool daily_of_day_start = false;
    double max_loss_pct = 10.0;
    DrawdownMode drawdown = DrawdownMode::Static;
    bool trail_locks_at_start = true;
    ChallengeZone zone = ChallengeZone::NewYork;
    std::uint32_t reset_hour = 17;
    std::uint32_t reset_minute = 0;
    std::uint32_t min_trading_days = 4;
    std::uint32_t max_days = 0;
    double consistency_pct = 0.0;
    bool no_news = false;
    std::uint32_t news_minutes = 2;
    bool no_weekend = false;
    std::uint32_t weekend_cutoff_hour = 16;
    double max_lots = 0.0;
    std::uint32_t max_positions = 0;
    double buffer_pct = 0.5;
    double auto_flatten_pct = 0.0;
    friend bool operator==(const ChallengeRules&, const ChallengeRules&) = default;
};

struct ChallengeDay {
    std::string day;  // "%Y-%m-%d" on the rules' clock
    double start_balance = 0.0;
    double start_equity = 0.0;
    double balance = 0.0;
    bool traded = false;
    bool start_flat = false;
    bool estimated = false;
    friend bool operator==(const ChallengeDay&, const ChallengeDay&) = default;
};

struct ChallengeState {
    std::string status = "active";  // "active", "passed", "failed", "ended"
    std::string reason;
    std::optional<std::int64_t> ended_ms;
    std::optional<double> equity_high;
    std::vector<ChallengeDay> days;
    std::optional<double> balance;
    std::optional<double> equity;
    std::optional<double> open_pl;
    std::optional<std::uint32_t> positions;
    std::int64_t last_ms = 0;
    std::string flattened_day;
    std::string weekend_warned;
    friend bool operator==(const ChallengeState&, const ChallengeState&) = default;
};

struct Challenge {
    ChallengeState state;
    std::string name;
    std::string account;
    ChallengeRules rules;
    std::int64_t id = 0;
    double start_balance = 0.0;
    std::int64_t start_ms = 0;
    std::uint32_t phase = 1;
    friend bool operator==(const Challenge&, const Challenge&) = default;
};

}  // namespace vostrel::challenge
