#pragma once
// The one trading engine of the process: independent cells, each behind its
// own recovering lock, plus the engine-event channel. Built once at start
// (make_engine), which also settles what the previous run left in flight,
// and shared by reference counting with every command and task.
//
// Locking rules: a cell is held only for one short read or write, never
// across a wait for the Expert Advisor or a timer. Where two are held
// together: `last_heartbeat` before `account_slot`; `seen_ids` before
// `in_flight_estimates`; the loss-state cells before `trading_db`. Logs and
// events go out after the cell is released.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <utility>

#include "core/broadcast.hpp"
#include "core/clock.hpp"
#include "core/fifo_gate.hpp"
#include "core/oneshot.hpp"
#include "core/recovering_mutex.hpp"
#include "core/sqlite.hpp"
#include "engine/bridge/wire_reply.hpp"
#include "engine/core/engine_event.hpp"
#include "engine/core/in_flight_estimate.hpp"
#include "engine/core/pretrade_quote.hpp"
#include "engine/challenge/challenge_record.hpp"
#include "engine/monitor/loss_state.hpp"
#include "engine/risk/blackout.hpp"
#include "engine/risk/book_risk.hpp"
#include "engine/risk/risk_limits.hpp"

namespace vostrel::engine {

using Instant = time::MonotonicClock::time_point;

struct EngineTimeouts {
    // How long a queued command may wait for the Expert Advisor to take it.
    std::chrono::milliseconds pickup{10'000};
    // How much longer its caller waits for the reply (30 s from queueing in all).
    std::chrono::milliseconds grace{20'000};
    // The Expert Advisor is online while its last contact is at most this old.
    std::chrono::milliseconds online_window{5'000};
};

// The clocks the engine reads, replaceable by hand-moved ones in tests.
struct EngineClocks {
    std::shared_ptr<const time::WallClock> wall = std::make_shared<time::SystemWallClock>();
    std::shared_ptr<const time::MonotonicClock> monotonic = std::make_shared<time::SystemMonotonicClock>();
    // A waiter reads the monotonic clock again at least this often, so a
    // deadline on a hand-moved clock is noticed without real waiting.
    std::chrono::milliseconds wait_slice{250};
};

// "Now" for decisions that depend on the date: the instant and the
// computer's offset from UTC at that instant.
struct EngineNow {
    std::int64_t unix_ms = 0;
    std::int64_t utc_offset_seconds = 0;
};

// The Expert Advisor's last contact on the bound account.
struct Heartbeat {
    std::string account;
    Instant at;
};

// The last Expert Advisor the bridge turned away.
struct EaRefused {
    std::string account;   // digits only, at most 24
    std::string platform;  // "MT5" or "MT4"
    std::string chart;     // [A-Za-z0-9#._-] only, at most 24; empty when unknown
    bool empty_key = false;
    bool outdated = false;
    friend bool operator==(const EaRefused&, const EaRefused&) = default;
};

// One Expert Advisor instance (one chart) that polled.
struct EaSeen {
    Instant at;
    std::optional<std::string> version;
    std::string platform;  // upper case; "MT4" when it gave none
};
using EaInstanceKey = std::pair<std::string, std::string>;  // (account, chart)
using EaInstanceMap = std::map<EaInstanceKey, EaSeen>;

namespace queue {

// A command waiting for the Expert Advisor, or handed out and awaiting its reply.
struct QueueEntry {
    // Taken out (and so consumed) by whoever completes or abandons the command.
    std::optional<OneShotSender<bridge::Ack>> waiter;
    std::string wire;
    std::optional<std::string> account;  // current account at queueing
    Instant enqueued_at;
    std::chrono::milliseconds pickup{0};
    bool dispatched = false;
    bool account_changed = false;
    bool trading = false;  // has a row in `commands`
};

struct Inner {
    std::deque<std::string> pending_ids;  // not yet handed out, oldest first
    std::unordered_map<std::string, QueueEntry> entries;
};

}  // namespace queue

struct CommandQueue {
    RecoveringMutex<queue::Inner> inner{queue::Inner{}, "Mutex<queue::Inner>"};
    std::atomic<std::uint32_t> id_counter{0};
};

using NoStopSet = std::set<std::pair<std::string, std::int64_t>>;

// Called with a copy of the challenge after every change the engine makes
// to it, outside every engine lock.
using ChallengeHook = std::function<void(const challenge::Challenge&)>;

// The last valuation of the open book and when it was made.
struct BookRiskCache {
    Instant at;
    risk::BookRisk book;
};

class Engine {
public:
    // Use make_engine: it also repairs what the last run left behind.
    Engine(EngineTimeouts timeouts, sql::Connection db, risk::RiskLimits limits, EngineClocks clocks,
           NoStopSet no_stop_told);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const EngineTimeouts timeouts;
    const EngineClocks clocks;

    // The one connection to "trading.db"; a transaction a failed holder left
    // open is rolled back before the next holder uses it.
    RecoveringMutex<sql::Connection> trading_db;
    CommandQueue command_queue;
    RecoveringMutex<risk::RiskLimits> risk_limits;
    RecoveringMutex<std::optional<Heartbeat>> last_heartbeat;
    RecoveringMutex<EaInstanceMap> ea_instance_map;
    RecoveringMutex<std::optional<std::string>> account_slot;
    RecoveringMutex<std::optional<std::pair<Instant, EaRefused>>> last_refusal;
    // Held across waits: one trading submission, one emergency close at a time.
    FifoGate order_gate;
    FifoGate emergency_gate;
    RecoveringMutex<std::map<std::string, in_flight::Estimate>> in_flight_estimates;
    RecoveringMutex<std::set<std::string>> seen_ids;
    RecoveringMutex<NoStopSet> no_stop_reported;
    RecoveringMutex<Instant> no_stop_checked_at;
    // The day's loss tracking and the account's loss state.
    LossCells loss;
    // Keyed by the symbol in upper case.
    RecoveringMutex<std::map<std::string, PreTradeQuote>> pretrade_quotes;
    RecoveringMutex<std::optional<challenge::Challenge>> active_challenge;
    RecoveringMutex<ChallengeHook> challenge_hook;
    // The news blackouts of the running challenge, apart from the trader's own.
    RecoveringMutex<std::vector<risk::Blackout>> challenge_blackouts;
    RecoveringMutex<std::optional<BookRiskCache>> book_risk_cache;

    // The engine's "now" for day keys and time-stamped decisions.
    EngineNow engine_clock() const;
    std::int64_t wall_ms() const;
    Instant monotonic_now() const { return clocks.monotonic->now(); }

    // Never waits and never fails; dropped when nobody listens.
    void send_event(EngineEvent event) { events_.send(std::move(event)); }
    // Every event sent from now on; told how many it missed if it falls 512 behind.
    BroadcastReceiver<EngineEvent> subscribe() const { return events_.subscribe(); }

    // The program is quitting: every wait for a terminal's reply ends now and
    // every later one at once, so a silent terminal never holds up the exit.
    // The commands stay queued, as after a crash.
    void end_waits() { waits_end_.request_stop(); }
    std::stop_token waits_end() const { return waits_end_.get_token(); }

private:
    Broadcast<EngineEvent> events_{512};
    std::stop_source waits_end_;
};

// Builds the engine on an open, upgraded "trading.db". Commands left queued
// by the last run end `expired`, those handed out end `unknown` (neither is
// sent again); stop notices older than 90 days are forgotten and the rest
// loaded. Never fails: what it cannot repair it logs.
std::shared_ptr<Engine> make_engine(EngineTimeouts timeouts, sql::Connection db, risk::RiskLimits limits,
                                    EngineClocks clocks = {});

// The bound account, else the heartbeat's; an empty text counts as none.
std::optional<std::string> current_account(Engine& engine);
// A copy of the bound account.
std::optional<std::string> status_slot_get(Engine& engine);
// A copy of the heartbeat's account.
std::optional<std::string> lock_heartbeat(Engine& engine);
// A heartbeat at most `online_window` old (one stamped later than now counts).
bool ea_online(Engine& engine);
// Wall-clock milliseconds in lowercase hex, then the id counter's low 12 bits
// as three hex digits: 1,700,000,000,000 ms and counter 0 give "18bcfe56800000".
std::string new_command_id(Engine& engine);
std::string format_command_id(std::int64_t unix_ms, std::uint32_t counter);

}  // namespace vostrel::engine
