#include "agents/history/log_sink.hpp"

#include <utility>

namespace vostrel::history {

nlohmann::ordered_json log_event_payload(const log::AppLogEntry& entry) {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["id"] = entry.id;
    payload["at_ms"] = entry.at_ms;
    payload["level"] = entry.level;
    payload["source"] = entry.source;
    payload["message"] = entry.message;
    return payload;
}

std::int64_t store_app_log_entry(HistoryStore& store, const log::AppLogEntry& entry) {
    auto db = lock_history_db(store);
    auto inserted = db->execute("INSERT INTO app_log (at_ms, level, source, message) VALUES (?1, ?2, ?3, ?4)",
                                entry.at_ms, entry.level, entry.source, entry.message);
    if (!inserted) return 0;
    const std::int64_t id = db->last_insert_rowid();
    // Bounded by id alone: no timer, no row count.
    if (id % kAppLogPruneEvery == 0) {
        if (!db->execute("DELETE FROM app_log WHERE id <= ?1", id - kAppLogKeep)) return 0;
    }
    return id;
}

void run_log_sink(log::InAppLogReceiver& receiver, HistoryStore& store, const LogEventEmitter& emit,
                  std::stop_token stop) {
    while (auto entry = receiver.recv(stop)) {
        entry->id = store_app_log_entry(store, *entry);
        if (!emit) continue;
        try {
            emit(log_event_payload(*entry));
        } catch (...) {
            // A window that cannot take the event loses it; the row is stored.
        }
    }
}

LogSinkThread::LogSinkThread(log::InAppLogReceiver receiver, SharedHistoryStore store, LogEventEmitter emit)
    : thread_([receiver = std::move(receiver), store = std::move(store),
               emit = std::move(emit)](std::stop_token stop) mutable {
          run_log_sink(receiver, *store, emit, std::move(stop));
      }) {}

}  // namespace vostrel::history
