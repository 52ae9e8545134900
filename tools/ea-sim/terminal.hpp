#pragma once
// The simulated MetaTrader terminal with the Expert Advisor attached: it
// runs the command a poll hands out against the account and the market and
// answers with one reply line, as the real Expert Advisor would, unless a
// fault of the plan changes the answer or holds it back.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/ea-sim/fault_plan.hpp"
#include "tools/ea-sim/market.hpp"
#include "tools/ea-sim/sim_account.hpp"

namespace vostrel::ea_sim {

struct TerminalSetup {
    AccountIdentity identity;
    double balance = 10000.0;
    std::string chart_symbol = "EURUSD";  // what "*" stands for in a snapshot
    std::uint64_t seed = 1;
};

// What becomes of a reply.
struct Delivery {
    enum class Kind { Now, Held, Dropped } kind = Kind::Now;
    std::int64_t send_at_ms = 0;  // for Held
};

struct CommandResult {
    std::string description;           // for the simulator's log
    std::optional<std::string> reply;  // nothing when the hand-out names no command id
    Delivery delivery;
};

class Terminal {
public:
    Terminal(TerminalSetup setup, std::vector<SymbolSpec> symbols, FaultPlan faults, std::int64_t now_ms);

    // Moves the prices on to `now_ms` and lets stops, targets and resting
    // orders trigger; returns what happened, for the log.
    std::vector<std::string> advance(std::int64_t now_ms);

    // Runs the command of one poll answer ("@" id "|" line).
    CommandResult execute(std::string_view hand_out, std::int64_t now_ms);

    // Tick lines of the subscriptions that are due.
    std::vector<std::string> due_ticks(std::int64_t now_ms);

    // The terminal logs into another account: a fresh account with the same
    // server, platform and starting balance; subscriptions end.
    void switch_login(const std::string& login);

    // The symbol's bid jumps by `delta`; says what happened, for the log.
    std::string move_price(std::string_view symbol, double delta, std::int64_t now_ms);

    Market& market() { return market_; }
    const Market& market() const { return market_; }
    SimAccount& account() { return account_; }
    const SimAccount& account() const { return account_; }

private:
    struct TickSubscription {
        std::int64_t interval_ms = 1000;
        std::uint32_t remaining = 0;  // 0: until UNTICKS
        std::int64_t next_due_ms = 0;
    };

    std::string run(const bridge::EaRequest& request, const std::string& id, std::optional<FaultRule> fault,
                    std::int64_t now_ms);

    TerminalSetup setup_;
    Market market_;
    SimAccount account_;
    FaultPlan faults_;
    std::map<std::string, TickSubscription> ticks_;
    std::int64_t next_first_ticket_;
};

}  // namespace vostrel::ea_sim
