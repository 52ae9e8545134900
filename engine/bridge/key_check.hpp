#pragma once
// The API-key check of the greeting and the session opening, with one
// lockout for the whole process: the tenth wrong key within a minute makes
// every further wrong key be answered 429 for 60 seconds. The right key is
// accepted even while locked, so a guesser cannot shut the real EA out.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/clock.hpp"
#include "core/recovering_mutex.hpp"

namespace vostrel::bridge {

inline constexpr std::uint16_t kKeyAccepted = 0;
inline constexpr std::uint16_t kKeyWrong = 401;
inline constexpr std::uint16_t kKeyLocked = 429;

struct LockoutRecord {
    std::int64_t window_start_ms = 0;
    std::int64_t locked_until_ms = 0;
    std::uint32_t failures = 0;
    friend bool operator==(const LockoutRecord&, const LockoutRecord&) = default;
};

// Created once per run and kept across restarts of the bridge server.
class Lockout {
public:
    explicit Lockout(std::shared_ptr<const time::WallClock> clock);

    // 0 when `given` is the expected key, 401 when it is wrong or missing,
    // 429 while the lockout is on. An empty expected key accepts nothing.
    std::uint16_t check(std::string_view given, std::string_view expected);

    LockoutRecord record();

private:
    void count_failure(std::int64_t now);

    std::shared_ptr<const time::WallClock> clock_;
    RecoveringMutex<LockoutRecord> record_{LockoutRecord{}, "Mutex<bridge::Lockout>"};
    std::atomic<std::int64_t> last_refusal_ms_{0};
};

inline std::uint16_t check_ea_key(Lockout& lockout, std::string_view given, std::string_view expected) {
    return lockout.check(given, expected);
}

// A bridge key shorter than the generated form (32 hexadecimal digits) is too
// easy to guess through the greeting: such a key lets nobody in.
inline constexpr std::size_t kMinimumBridgeKeyLength = 32;
inline bool bridge_key_long_enough(std::string_view key) { return key.size() >= kMinimumBridgeKeyLength; }

}  // namespace vostrel::bridge
