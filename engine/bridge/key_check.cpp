#include "engine/bridge/key_check.hpp"

#include "core/crypto.hpp"
#include "core/log.hpp"

namespace vostrel::bridge {
namespace {

constexpr std::int64_t kWindowMs = 60'000;
constexpr std::int64_t kLockMs = 60'000;
constexpr std::int64_t kQuietMs = 60'000;
constexpr std::uint32_t kFailuresToLock = 10;

}  // namespace

Lockout::Lockout(std::shared_ptr<const time::WallClock> clock) : clock_(std::move(clock)) {}

std::uint16_t Lockout::check(std::string_view given, std::string_view expected) {
    if (!expected.empty() && crypto::equal_constant_time(given, expected)) return kKeyAccepted;

    const std::int64_t now = clock_->now_ms();
    {
        auto record = record_.lock();
        if (record->locked_until_ms > now) return kKeyLocked;
    }

    const std::int64_t previous = last_refusal_ms_.exchange(now);
    if (now - previous > kQuietMs) {
        log::warn("bridge", "EA turned away: wrong or missing API key (load Corvale.set in the EA's inputs)");
    }
    count_failure(now);
    return kKeyWrong;
}

void Lockout::count_failure(std::int64_t now) {
    auto record = record_.lock();
    if (now - record->window_start_ms <= kWindowMs) {
        ++record->failures;
        if (record->failures >= kFailuresToLock) {
            record->locked_until_ms = now + kLockMs;
            log::error("bridge",
                       "{} wrong API keys within a minute: further wrong keys are refused for 60 s "
                       "(another program is guessing the key, or the EA's ApiKey is wrong)",
                       record->failures);
        }
    } else {
        record->window_start_ms = now;
        record->failures = 1;
    }
}

LockoutRecord Lockout::record() { return *record_.lock(); }

}  // namespace vostrel::bridge
