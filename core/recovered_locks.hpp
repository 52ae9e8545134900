#pragma once
// The process-wide record of locks that were found poisoned (a task failed
// while holding them) and recovered. The health checks show it; each lock gets
// one warning on its first recovery and is only counted after that.

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace vostrel {

struct RecoveredLock {
    std::uint64_t identity = 0;  // the lock's identity (see new_lock_identity)
    std::string type_name;       // short name of the guarded type, from the first recovery
    std::string place;           // "file:line" of the first recovery, forward slashes
    std::int64_t first_ms = 0;   // wall-clock Unix milliseconds of the first recovery
    std::uint32_t count = 0;     // recoveries so far; stays at its maximum once reached

    friend bool operator==(const RecoveredLock&, const RecoveredLock&) = default;
};

// A fresh identity for a lock, never handed out twice in this process, so a
// new lock never inherits the record of a destroyed one at the same address.
std::uint64_t new_lock_identity();

// Records one recovery of the lock `identity`. The first one logs a warning
// naming the type and place; later ones only add to the count.
void log_recovered_poisoned_lock(std::uint64_t identity, std::string_view type_name,
                                 const std::source_location& where);

// A copy of the list, in order of first recovery.
std::vector<RecoveredLock> recovered_locks();

// Every run of name characters (letters and digits of any script, "_" and
// ":") reduced to its last "::"-separated part; everything else kept:
// "sync::Mutex<option::Option<a::Heartbeat>>" -> "Mutex<Option<Heartbeat>>".
std::string short_type_name(std::string_view full_name);

// "file:line" with every backslash of the file turned into a forward slash.
std::string source_place(const std::source_location& where);

}  // namespace vostrel
