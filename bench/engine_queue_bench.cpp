// The engine's command queue end to end: a caller queues a query, the
// Expert Advisor takes it on a poll and replies, and the caller receives the
// reply. Per command, 10,000 commands one after another.

#include <benchmark/benchmark.h>

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "bench/bench_support.hpp"
#include "bench/idle_engine.hpp"
#include "engine/bridge/wire_request.hpp"
#include "engine/core/command_queue.hpp"
#include "engine/core/ea_link.hpp"
#include "engine/core/replies.hpp"

namespace vostrel::bench {
namespace {

constexpr int kCommands = 10'000;
constexpr std::string_view kAccount = "1001";

// The Expert Advisor's answer to the handed-out line "@" id "|" wire.
std::string account_reply(std::string_view handed_out) {
    const std::string_view id = handed_out.substr(1, handed_out.find('|') - 1);
    return "OK|ACCOUNT|REQ_ID|" + std::string(id) + "|ACCOUNT|" + std::string(kAccount) +
           "|BALANCE|10000.00|EQUITY|10012.50|MARGIN|0.00|FREE_MARGIN|10012.50|CURRENCY|USD";
}

// One poll; true when it handed out a command, which is then answered.
bool serve_one_poll(engine::Engine& engine) {
    const auto line = engine::next_command(engine, kAccount, "3.10", "EURUSD-H1", "MT5");
    if (!line) return false;
    engine::accept_reply(engine, account_reply(*line));
    return true;
}

// An in-process Expert Advisor on its own thread, polling without pause.
class PollingEa {
public:
    explicit PollingEa(engine::Engine& engine)
        : thread_([&engine](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  if (!serve_one_poll(engine)) std::this_thread::yield();
              }
          }) {}

private:
    std::jthread thread_;
};

// The caller waits while the Expert Advisor's thread takes and answers the
// command: the queue's locks, the hand-out and the wake-up of the caller.
void BM_EngineQueueWithPollingEa(benchmark::State& state) {
    const QuietLog quiet;
    const IdleEngine engine;
    const PollingEa ea(*engine);
    const bridge::EaRequest request = bridge::request::Account{};

    Latencies latencies(kCommands);
    for (auto _ : state) {
        bool replied = false;
        latencies.add(time_once([&] {
            replied = engine::enqueue_and_wait(*engine, std::nullopt, request, "bench").has_value();
        }));
        if (!replied) {
            state.SkipWithError("a command got no reply");
            return;
        }
    }
    state.counters["commands_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    latencies.report(state);
}
BENCHMARK(BM_EngineQueueWithPollingEa)->Iterations(kCommands)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same steps on one thread, so nothing waits: the engine's own cost per command.
void BM_EngineQueueInline(benchmark::State& state) {
    const QuietLog quiet;
    const IdleEngine engine;
    const bridge::EaRequest request = bridge::request::Account{};

    Latencies latencies(kCommands);
    for (auto _ : state) {
        bool replied = false;
        latencies.add(time_once([&] {
            auto pending = engine::enqueue_command(*engine, std::nullopt, request, "bench");
            replied = pending && serve_one_poll(*engine) &&
                      engine::await_outcome(*engine, std::move(*pending)).has_value();
        }));
        if (!replied) {
            state.SkipWithError("a command got no reply");
            return;
        }
    }
    state.counters["commands_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    latencies.report(state);
}
BENCHMARK(BM_EngineQueueInline)->Iterations(kCommands)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vostrel::bench
