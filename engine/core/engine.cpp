#include "engine/core/engine.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/log.hpp"
#include "core/sqlite_transaction.hpp"
#include "core/time.hpp"
#include "engine/core/trading_db.hpp"

namespace vostrel::engine {
namespace {

constexpr std::int64_t kNoStopMemoryMs = 7'776'000'000;  // 90 days

constexpr std::string_view kRestartedQueuedAck =
    "APP_RESTARTED: the app stopped before the EA picked it up; never sent";
constexpr std::string_view kRestartedDispatchedAck =
    "APP_RESTARTED: the EA took it but the app stopped before its reply; check MetaTrader";

struct RecoveredCounts {
    std::int64_t expired = 0;
    std::int64_t unknown = 0;
};

// Commands the last run left queued were never sent; those it handed out
// may have been carried out. Neither is sent again: the queue starts empty.
Result<RecoveredCounts> settle_commands_left_in_flight(sql::Connection& db, std::int64_t now_ms) {
    auto transaction = sql::Transaction::begin(db);
    if (!transaction) return std::unexpected(transaction.error());
    RecoveredCounts counts;
    if (auto r = db.execute("UPDATE commands SET state = 'expired', completed_at = ?1, ack = ?2 "
                            "WHERE state = 'queued'",
                            now_ms, kRestartedQueuedAck);
        !r) {
        return std::unexpected(r.error());
    }
    counts.expired = db.changes();
    if (auto r = db.execute("UPDATE commands SET state = 'unknown', completed_at = ?1, "
                            "ack = ?2 || ' (comment vq-' || id || ').' WHERE state = 'dispatched'",
                            now_ms, kRestartedDispatchedAck);
        !r) {
        return std::unexpected(r.error());
    }
    counts.unknown = db.changes();
    if (auto committed = transaction->commit(); !committed) return std::unexpected(committed.error());
    return counts;
}

void recover_commands(sql::Connection& db, std::int64_t now_ms) {
    auto counts = settle_commands_left_in_flight(db, now_ms);
    if (!counts) {
        log::error("vostrel_engine::engine", "couldn't mark the commands left in flight by the last run: {}",
                   counts.error().message);
        return;
    }
    if (counts->expired == 0 && counts->unknown == 0) return;
    log::warn("orders",
              "The app stopped with commands in flight: {} never sent (now expired), {} taken by the EA without a "
              "reply (outcome unknown). None is sent again.",
              counts->expired, counts->unknown);
}

Result<NoStopSet> read_no_stop_told(sql::Connection& db, std::int64_t now_ms) {
    if (auto pruned = db.execute("DELETE FROM no_stop_told WHERE told_at < ?1", now_ms - kNoStopMemoryMs);
        !pruned) {
        return std::unexpected(pruned.error());
    }
    NoStopSet told;
    auto read = db.query_all("SELECT account, ticket FROM no_stop_told ORDER BY account, ticket",
                             [&](const sql::Row& row) { told.emplace(row.text(0), row.int64(1)); });
    if (!read) return std::unexpected(read.error());
    return told;
}

NoStopSet load_no_stop_told(sql::Connection& db, std::int64_t now_ms) {
    auto told = read_no_stop_told(db, now_ms);
    if (told) return std::move(*told);
    log::warn("orders",
              "couldn't read which positions without a stop were already reported ({}); they may be reported again",
              told.error().message);
    return {};
}

template <class T>
void empty_it(T& value) {
    value.clear();
}

}  // namespace

Engine::Engine(EngineTimeouts timeouts_in, sql::Connection db, risk::RiskLimits limits, EngineClocks clocks_in,
               NoStopSet no_stop_told)
    : timeouts(timeouts_in),
      clocks(std::move(clocks_in)),
      trading_db(std::move(db), [](sql::Connection& connection) { rollback_left_open(connection); }),
      risk_limits(std::move(limits)),
      seen_ids({}, empty_it<std::set<std::string>>),
      no_stop_reported(std::move(no_stop_told), empty_it<NoStopSet>),
      no_stop_checked_at(clocks.monotonic->now()) {}

EngineNow Engine::engine_clock() const {
    const std::int64_t ms = clocks.wall->now_ms();
    auto local = time::local_time(ms);
    return EngineNow{ms, local ? local->utc_offset_seconds : 0};
}

std::int64_t Engine::wall_ms() const { return std::max<std::int64_t>(clocks.wall->now_ms(), 0); }

std::shared_ptr<Engine> make_engine(EngineTimeouts timeouts, sql::Connection db, risk::RiskLimits limits,
                                    EngineClocks clocks) {
    const auto now = [&] { return std::max<std::int64_t>(clocks.wall->now_ms(), 0); };
    recover_commands(db, now());
    NoStopSet told = load_no_stop_told(db, now());
    return std::make_shared<Engine>(timeouts, std::move(db), std::move(limits), std::move(clocks),
                                    std::move(told));
}

std::optional<std::string> status_slot_get(Engine& engine) { return *engine.account_slot.lock(); }

std::optional<std::string> lock_heartbeat(Engine& engine) {
    auto heartbeat = engine.last_heartbeat.lock();
    if (!*heartbeat) return std::nullopt;
    return (*heartbeat)->account;
}

std::optional<std::string> current_account(Engine& engine) {
    if (auto slot = status_slot_get(engine); slot && !slot->empty()) return slot;
    if (auto beat = lock_heartbeat(engine); beat && !beat->empty()) return beat;
    return std::nullopt;
}

bool ea_online(Engine& engine) {
    std::optional<Instant> at;
    {
        auto heartbeat = engine.last_heartbeat.lock();
        if (*heartbeat) at = (*heartbeat)->at;
    }
    if (!at) return false;
    const auto age = std::max(engine.monotonic_now() - *at, Instant::duration::zero());
    return age <= engine.timeouts.online_window;
}

std::string format_command_id(std::int64_t unix_ms, std::uint32_t counter) {
    return fmt::format("{:x}{:03x}", static_cast<std::uint64_t>(std::max<std::int64_t>(unix_ms, 0)),
                       counter & 0xfffU);
}

std::string new_command_id(Engine& engine) {
    const std::uint32_t counter = engine.command_queue.id_counter.fetch_add(1, std::memory_order_relaxed);
    return format_command_id(engine.wall_ms(), counter);
}

}  // namespace vostrel::engine
