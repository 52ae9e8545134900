#pragma once
// The health record of every supervised background task, kept in memory for
// the Health page and the auto-mode watchdog.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/recovering_mutex.hpp"

namespace vostrel::tasks {

struct TaskHealth {
    std::string name;
    std::uint32_t restarts = 0;
    bool stopped = false;
    std::optional<std::string> last_error;      // at most 300 characters
    std::optional<std::int64_t> last_failure_ms;
    friend bool operator==(const TaskHealth&, const TaskHealth&) = default;
};

inline constexpr std::size_t kLastErrorChars = 300;

class HealthTable {
public:
    // Creates the record when it is missing; an existing one keeps its counts.
    void ensure(std::string_view name);

    struct Fault {
        std::string_view reason;
        std::int64_t wall_ms;
        bool counts_as_restart;
        std::optional<bool> stopped;  // unchanged when empty
    };
    void record_fault(std::string_view name, const Fault& fault);

    std::optional<TaskHealth> find(std::string_view name) const;
    // Records with restarts or a stop, in name order.
    std::vector<TaskHealth> troubled() const;

private:
    // std::map orders names byte-wise, a prefix first.
    mutable RecoveringMutex<std::map<std::string, TaskHealth, std::less<>>> records_{
        {}, "Mutex<BTreeMap<String, TaskHealth>>"};
};

}  // namespace vostrel::tasks
