#pragma once
// The loss state of the connected MetaTrader account: the current trading
// day (its opening equity and the daily halt) and, across days, the loss
// baseline, high-water mark, week opening, the maximum-loss and weekly halts
// and the loss-streak pause. Both live in cells of their own, each behind a
// recovering lock; take `day_tracker` or `account_loss_state` before the
// engine's `trading_db`, never the other way round.

#include <cstdint>
#include <optional>
#include <string>

#include "core/recovering_mutex.hpp"

namespace vostrel::engine {

struct DayTracker {
    std::optional<double> start_equity;  // absent until the day's first equity is stored
    std::optional<double> equity;        // last equity of this day and account
    std::string day;                     // "%Y-%m-%d"; empty before the first roll
    std::string account;                 // empty while no account is known
    bool loss_halted = false;
    bool flatten_requested = false;
    friend bool operator==(const DayTracker&, const DayTracker&) = default;
};

struct DayStatus {
    std::string day;
    std::optional<double> start_equity;
    std::optional<double> equity;
    bool loss_halted = false;
    std::uint32_t trades_today = 0;
    friend bool operator==(const DayStatus&, const DayStatus&) = default;
};

struct AccountState {
    std::string account;
    std::optional<double> baseline_equity;
    std::optional<double> hwm_equity;
    std::string week;  // "%G-W%V"
    std::optional<double> week_start_equity;
    std::optional<double> equity;  // not stored
    bool max_loss_halted = false;
    bool weekly_halted = false;
    std::optional<std::int64_t> paused_until_ms;
    std::string pause_reason;
    // Derived by account_state_get; left as built in the cell.
    std::optional<double> drawdown_pct;
    double risk_multiplier = 0.0;
    double sizing_risk_pct = 0.0;
    std::optional<double> margin_pct;  // from the last reply, not stored
    bool weekend_cut = false;
    friend bool operator==(const AccountState&, const AccountState&) = default;
};

// The two loss-state cells, held beside the engine for as long as it lives.
struct LossCells {
    RecoveringMutex<DayTracker> day_tracker{DayTracker{}, "Mutex<DayTracker>"};
    RecoveringMutex<AccountState> account_loss_state{AccountState{}, "Mutex<AccountState>"};
};

}  // namespace vostrel::engine
