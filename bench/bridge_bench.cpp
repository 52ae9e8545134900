// The bridge over loopback: the real server with an idle engine behind it,
// polled by the stand-in Expert Advisor's own client code, one HTTP
// connection per request as MetaTrader makes them. Also what sealing and
// opening one frame costs.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/bench_support.hpp"
#include "bench/idle_engine.hpp"
#include "engine/bridge/http_server.hpp"
#include "engine/bridge/protocol_constants.hpp"
#include "engine/bridge/sealed_frame.hpp"
#include "engine/bridge/session_keys.hpp"
#include "engine/core/bridge_link.hpp"
#include "tools/ea-sim/bridge_transport.hpp"
#include "tools/ea-sim/greeting_request.hpp"
#include "tools/ea-sim/sealed_session.hpp"

namespace vostrel::bench {
namespace {

constexpr std::string_view kKey = "5f1d0c9a7e3b48d2a6c4e8f01b3d5a79";
constexpr std::string_view kLogin = "40012345";
constexpr std::string_view kChart = "EURUSD-H1";

// The bridge server serving on a free loopback port until destroyed.
class RunningBridge {
public:
    RunningBridge() {
        auto listener = bridge::bind_bridge_listener(0);
        if (!listener) throw std::runtime_error("cannot bind the bridge: " + listener.error().message());
        port_ = listener->port();
        auto link = std::make_shared<engine::EngineBridgeLink>(engine_.shared());
        auto shared = std::make_shared<bridge::BridgeShared>(std::make_shared<time::SystemWallClock>());
        server_ = std::jthread([listener = std::move(*listener), link = std::move(link),
                                shared = std::move(shared)](std::stop_token stop) mutable {
            bridge::serve_bridge(stop, std::move(listener), std::move(link), std::string(kKey), std::move(shared));
        });
    }

    std::uint16_t port() const { return port_; }

private:
    IdleEngine engine_;
    std::uint16_t port_ = 0;
    std::jthread server_;  // stopped and joined first, while the engine still exists
};

// Greets and opens a session the way the stand-in Expert Advisor does.
std::optional<ea_sim::SealedSession> open_session(ea_sim::BridgeTransport& transport) {
    const ea_sim::GreetingParams greeting{std::string(kKey), std::string(kLogin), "Broker-Demo", "MT5",
                                          std::string(kChart)};
    const auto hello = transport.get(ea_sim::hello_target(greeting));
    if (!hello || hello->status != 200) return std::nullopt;

    ea_sim::SealedSession session;
    const ea_sim::OpeningIdentity identity{std::string(kKey), std::string(kLogin), "MT5", "3.05", std::string(kChart)};
    const auto opened = transport.post("/open", session.opening_body(identity));
    if (!opened || opened->status != 200 || !session.accepts_opening_answer(opened->body)) return std::nullopt;
    return session;
}

// One poll: sealed, sent on a new connection, answered (nothing queued) and opened.
void BM_BridgePollRoundTrip(benchmark::State& state) {
    const QuietLog quiet;
    const RunningBridge running;
    ea_sim::HttpTransport transport(ea_sim::BridgeAddress{"127.0.0.1", running.port()});
    auto session = open_session(transport);
    if (!session) {
        state.SkipWithError("the bridge did not open a session");
        return;
    }

    const std::string poll(1, bridge::protocol::kPollByte);
    Latencies latencies(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        bool answered = false;
        latencies.add(time_once([&] {
            const auto frame = session->seal_next(poll);
            const auto answer = transport.post("/x", frame.bytes);
            answered = answer && answer->status == 200 && session->open_answer(answer->body, frame.sequence);
        }));
        if (!answered) {
            state.SkipWithError("a poll was not answered");
            return;
        }
    }
    state.counters["polls_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
    latencies.report(state);
}
BENCHMARK(BM_BridgePollRoundTrip)->Iterations(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The Expert Advisor seals a frame and the server opens it; the argument is
// the plaintext size: a poll, a typical reply line, a large snapshot.
void BM_SealedFrameSealOpen(benchmark::State& state) {
    const bridge::OpeningBlock block = bridge::make_opening_block();
    const auto secret = bridge::opening_secret(bridge::ByteView(block));
    if (!secret) {
        state.SkipWithError("a fresh opening block carries no secret");
        return;
    }
    const bridge::SessionKeys keys = bridge::derive_session_keys(bridge::ByteView(block), *secret);
    const bridge::Bytes plaintext(static_cast<std::size_t>(state.range(0)), std::uint8_t{'x'});

    std::uint64_t sequence = 0;
    for (auto _ : state) {
        const bridge::Bytes frame =
            bridge::seal_frame_as(keys, bridge::Direction::ea_to_server, ++sequence, bridge::ByteView(plaintext));
        auto opened = bridge::open_frame(keys, bridge::ByteView(frame));
        if (!opened) {
            state.SkipWithError("a sealed frame did not open");
            return;
        }
        benchmark::DoNotOptimize(opened);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SealedFrameSealOpen)->Arg(1)->Arg(256)->Arg(16 * 1024)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vostrel::bench
