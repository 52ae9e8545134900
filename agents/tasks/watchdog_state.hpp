#pragma once
// What the auto-mode watchdog shares with the rest of the program for the
// life of the process: the lead's readings, which the desk writes and only
// the watchdog reads, and the problems found at the latest tick, which the
// Health page shows. A restarted watchdog task keeps them.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/tasks/watchdog_problems.hpp"
#include "core/recovering_mutex.hpp"

namespace vostrel::tasks {

class WatchdogState {
public:
    // Raises the time of the lead's latest market check; an older time never
    // moves it back, whatever the order of concurrent writers.
    void record_market_check(std::int64_t ms);
    // A lead turn succeeded at `now_ms`: a market check, and no failures in a row.
    void record_lead_success(std::int64_t now_ms);
    // A lead turn failed; its text (at most 300 characters kept) replaces the previous one.
    void record_lead_failure(std::string_view text);

    struct LeadSnapshot {
        std::optional<std::int64_t> last_check_ms;  // none before the first check of this run
        std::uint32_t failures = 0;
        std::optional<std::string> last_failure;
    };
    LeadSnapshot lead() const;

    // The problems of the latest tick, in detection order.
    std::vector<Problem> current_problems() const;
    void replace_problems(std::vector<Problem> problems);

private:
    std::atomic<std::int64_t> last_market_check_ms_{0};
    std::atomic<std::uint32_t> lead_failures_in_row_{0};
    mutable RecoveringMutex<std::optional<std::string>> last_lead_failure_;
    mutable RecoveringMutex<std::vector<Problem>> problems_;
};

}  // namespace vostrel::tasks
