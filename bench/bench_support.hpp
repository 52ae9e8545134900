#pragma once
// What the benchmarks share: latency percentiles reported as counters, a
// private folder for databases, and a log that drops what it is given so
// writing records does not count towards the measured cost.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

#include "core/log.hpp"
#include "core/tests/temp_folder.hpp"

namespace vostrel::bench {

using Nanoseconds = std::chrono::nanoseconds;

// Per-operation times of one run; percentiles by nearest rank.
class Latencies {
public:
    explicit Latencies(std::size_t expected) { samples_.reserve(expected); }

    void add(Nanoseconds sample) { samples_.push_back(sample); }

    // Sets p50_us and p99_us (microseconds) on the state's counters.
    void report(benchmark::State& state) {
        if (samples_.empty()) return;
        std::sort(samples_.begin(), samples_.end());
        state.counters["p50_us"] = microseconds_at(0.50);
        state.counters["p99_us"] = microseconds_at(0.99);
    }

private:
    double microseconds_at(double fraction) const {
        const auto rank = static_cast<std::size_t>(fraction * static_cast<double>(samples_.size()));
        const Nanoseconds sample = samples_[std::min(rank, samples_.size() - 1)];
        return std::chrono::duration<double, std::micro>(sample).count();
    }

    std::vector<Nanoseconds> samples_;
};

// Times one call of `operation`.
template <class Operation>
Nanoseconds time_once(Operation&& operation) {
    const auto start = std::chrono::steady_clock::now();
    operation();
    return std::chrono::duration_cast<Nanoseconds>(std::chrono::steady_clock::now() - start);
}

using TempFolder = vostrel::testing::TempFolder;

class DroppedLog final : public log::Sink {
public:
    void write(const log::Record&) override {}
};

// Drops log records for the life of the object, then puts the previous sink back.
class QuietLog {
public:
    QuietLog() : previous_(log::install_sink(std::make_shared<DroppedLog>())) {}
    ~QuietLog() { log::install_sink(previous_); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    std::shared_ptr<log::Sink> previous_;
};

}  // namespace vostrel::bench
