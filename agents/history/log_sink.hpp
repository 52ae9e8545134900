#pragma once
// The one consumer of the in-app problem log: stores each entry as a row of
// `app_log` (keeping about the newest 10,000) and hands it on as the page
// event "log-event", so the Health page's log grows while the trader watches.

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "agents/history/history_store.hpp"
#include "core/in_app_log.hpp"

namespace vostrel::history {

inline constexpr std::string_view kLogEvent = "log-event";

// Rows more than this far below a pruning id are deleted.
inline constexpr std::int64_t kAppLogKeep = 10'000;
// Pruning runs when a new row id is a multiple of this.
inline constexpr std::int64_t kAppLogPruneEvery = 500;

// Receives each entry's "log-event" payload. Called without the store's lock.
using LogEventEmitter = std::function<void(const nlohmann::ordered_json& payload)>;

// {"id", "at_ms", "level", "source", "message"} in that order.
nlohmann::ordered_json log_event_payload(const log::AppLogEntry& entry);

// Stores one entry and gives its row id; 0 when the insert or the prune
// failed (the failure is not logged: it would come straight back here).
std::int64_t store_app_log_entry(HistoryStore& store, const log::AppLogEntry& entry);

// Stores and emits entries in arrival order until `stop` is requested and
// the queue is drained.
void run_log_sink(log::InAppLogReceiver& receiver, HistoryStore& store, const LogEventEmitter& emit,
                  std::stop_token stop);

// The sink on a thread of its own for the life of the program; destroying it
// stores what is still queued, then ends the thread.
class LogSinkThread {
public:
    LogSinkThread(log::InAppLogReceiver receiver, SharedHistoryStore store, LogEventEmitter emit);
    LogSinkThread(const LogSinkThread&) = delete;
    LogSinkThread& operator=(const LogSinkThread&) = delete;

private:
    std::jthread thread_;  // last: stopped and joined before the rest goes
};

}  // namespace vostrel::history
