#pragma once
// What the risk monitor's tests share: an engine on a fresh "trading.db" in
// UTC whose clocks move only when told, its loss cells, account replies and
// the risk events it sent.

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/time.hpp"
#include "engine/core/tests/engine_test_support.hpp"
#include "engine/monitor/loss_state.hpp"

namespace vostrel::engine::testing {

// Unix milliseconds of a UTC date and time.
inline std::int64_t utc_ms(int year, unsigned month, unsigned day, int hour = 0, int minute = 0) {
    const time::Date date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    return time::days_from_civil(date) * 86'400'000 + hour * 3'600'000LL + minute * 60'000LL;
}

inline bridge::Ack account_reply(std::string equity, std::string account = "1001", std::string kind = "ACCOUNT") {
    bridge::Ack ack;
    ack.kind = std::move(kind);
    ack.fields = {{"ACCOUNT", std::move(account)}, {"EQUITY", std::move(equity)}};
    return ack;
}

class MonitorTest : public EngineTest {
protected:
    MonitorTest() {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }

    Engine& start_at(std::int64_t wall_ms, risk::RiskLimits limits = {}) {
        wall_->set_ms(wall_ms);
        Engine& started = start();
        *started.risk_limits.lock() = limits;
        events_.emplace(started.subscribe());
        return started;
    }

    void heartbeat(const std::string& account = "1001") {
        *engine().last_heartbeat.lock() = Heartbeat{account, engine().monotonic_now()};
    }

    // The risk events sent since the last call.
    std::vector<event::Risk> risk_events() {
        std::vector<event::Risk> found;
        for (;;) {
            auto next = events_->try_recv();
            if (auto* sent = std::get_if<EngineEvent>(&next)) {
                if (auto* risk = std::get_if<event::Risk>(sent)) found.push_back(*risk);
                continue;
            }
            if (std::holds_alternative<Lagged>(next)) continue;
            return found;
        }
    }

    LossCells cells_;
    std::optional<BroadcastReceiver<EngineEvent>> events_;
};

}  // namespace vostrel::engine::testing
