#pragma once
// The one connection to "history.db", shared by every command and task. It
// sits behind one recovering mutex: an operation takes it for all of its
// statements, and a lock left poisoned by a failed holder is cleared and
// taken. The lock is not re-entrant: code that holds it passes the
// connection on instead of locking again.

#include <memory>
#include <source_location>
#include <utility>

#include "core/recovering_mutex.hpp"
#include "core/sqlite.hpp"

namespace vostrel::history {

using HistoryStore = RecoveringMutex<sql::Connection>;
using SharedHistoryStore = std::shared_ptr<HistoryStore>;

inline SharedHistoryStore make_history_store(sql::Connection connection) {
    return std::make_shared<HistoryStore>(std::move(connection));
}

// Waits for the store and gives the connection for one operation; the guard
// releases it. Never fails.
inline HistoryStore::Guard lock_history_db(HistoryStore& store,
                                           std::source_location where = std::source_location::current()) {
    return store.lock(where);
}

}  // namespace vostrel::history
