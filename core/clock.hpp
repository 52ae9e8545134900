#pragma once
// Wall and monotonic clocks behind small interfaces, so code that measures
// ages, deadlines or day changes takes a clock and tests move it by hand
// instead of sleeping.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace vostrel::time {

// The system wall clock in Unix milliseconds; a clock set before 1970 reads 0.
std::int64_t now_ms();

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual std::int64_t now_ms() const = 0;
};

class MonotonicClock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    virtual ~MonotonicClock() = default;
    virtual time_point now() const = 0;
};

class SystemWallClock final : public WallClock {
public:
    std::int64_t now_ms() const override { return time::now_ms(); }
};

class SystemMonotonicClock final : public MonotonicClock {
public:
    time_point now() const override { return std::chrono::steady_clock::now(); }
};

// Test clocks: read from any thread while a test sets or advances them.
class ManualWallClock final : public WallClock {
public:
    explicit ManualWallClock(std::int64_t start_ms = 0) : ms_(start_ms) {}
    std::int64_t now_ms() const override { return ms_.load(); }
    void set_ms(std::int64_t ms) { ms_.store(ms); }
    void advance(std::chrono::milliseconds by) { ms_.fetch_add(by.count()); }

private:
    std::atomic<std::int64_t> ms_;
};

class ManualMonotonicClock final : public MonotonicClock {
public:
    explicit ManualMonotonicClock(time_point start = time_point{})
        : ticks_(start.time_since_epoch().count()) {}
    time_point now() const override { return time_point(time_point::duration(ticks_.load())); }
    // Setting an earlier instant is allowed so tests can show how callers
    // treat an instant that lies ahead of "now".
    void set(time_point instant) { ticks_.store(instant.time_since_epoch().count()); }
    void advance(std::chrono::nanoseconds by) {
        ticks_.fetch_add(std::chrono::duration_cast<time_point::duration>(by).count());
    }

private:
    std::atomic<time_point::rep> ticks_;
};

}  // namespace vostrel::time
