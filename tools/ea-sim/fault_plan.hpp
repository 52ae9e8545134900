#pragma once
// Faults the simulated terminal can be told to show, each written
// NAME[=VALUE][:COMMAND][@COUNT]:
//   off-quotes          an order is refused: ERR OFF_QUOTES
//   stops-error         an order or stop change is refused: ERR STOPS_ERROR "130 invalid stops"
//   unset-stop[=CODE]   an order fills but its stop is not set; with CODE the
//                       reply says so (STOPS_ERROR CODE), without it nothing tells
//   unknown-symbol      a command naming a symbol is refused: ERR UNKNOWN_SYMBOL
//   placed              an order rests as a limit order (FILL_STATE PLACED)
//   partial[=SHARE]     an order fills only in part (default 0.5)
//   count-mismatch[=N]  a position list declares N more entries than it holds (default 1)
//   hold[=SECONDS]      the reply is sent that much later (default 30)
//   drop                the reply is never sent
// COMMAND narrows a fault to one command word (ORDER means BUY or SELL);
// COUNT limits it to that many commands (default: every one).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace vostrel::ea_sim {

enum class FaultKind { OffQuotes, StopsError, UnsetStop, UnknownSymbol, Placed, Partial, CountMismatch, Hold, Drop };

// What a fault changes: the reply's content, or whether and when it is sent.
enum class FaultGroup { Outcome, Delivery };

struct FaultRule {
    FaultKind kind = FaultKind::Drop;
    double value = 0.0;     // the share, the count difference, the seconds or the error code
    std::string command;    // empty: every command the fault applies to
    std::uint32_t count = 0;  // 0: no limit
    friend bool operator==(const FaultRule&, const FaultRule&) = default;
};

Result<FaultRule> parse_fault_rule(std::string_view text);

FaultGroup group_of(FaultKind kind);

class FaultPlan {
public:
    FaultPlan() = default;
    explicit FaultPlan(std::vector<FaultRule> rules);

    // The first rule of the group that fits this command and has uses left;
    // taking it uses it once. `keyword` is the command's first field,
    // `names_symbol` whether it names a single symbol.
    std::optional<FaultRule> take(FaultGroup group, std::string_view keyword, bool names_symbol);

private:
    struct Slot {
        FaultRule rule;
        std::uint32_t used = 0;
    };
    std::vector<Slot> slots_;
};

}  // namespace vostrel::ea_sim
