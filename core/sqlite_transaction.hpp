#pragma once
// Transactions and savepoints that undo their work unless told to keep it.

#include <string>
#include <string_view>

#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::sql {

enum class BeginMode { deferred, immediate, exclusive };

// BEGIN ... COMMIT. Rolled back on destruction unless commit() succeeded,
// so an early return or an exception never leaves half a change behind.
class Transaction {
public:
    // IMMEDIATE by default: the write lock is taken up front, so a busy
    // database fails here (after the busy timeout) and not halfway through.
    static Result<Transaction> begin(Connection& db, BeginMode mode = BeginMode::immediate);

    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    Result<void> commit();
    Result<void> rollback();

private:
    explicit Transaction(Connection& db) : db_(&db) {}
    Connection* db_;  // null once committed or rolled back
};

// SAVEPOINT name ... RELEASE name, nestable inside a transaction or another
// savepoint. Undone (and released) on destruction unless release() succeeded.
class Savepoint {
public:
    // The name must be an identifier: letters, digits and '_', not starting with a digit.
    static Result<Savepoint> begin(Connection& db, std::string_view name);

    Savepoint(Savepoint&& other) noexcept;
    Savepoint& operator=(Savepoint&&) = delete;
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    ~Savepoint();

    // Keeps the work done since the savepoint (it becomes part of the outer work).
    Result<void> release();
    // Undoes the work done since the savepoint; the savepoint stays open.
    Result<void> rollback_to();

private:
    Savepoint(Connection& db, std::string quoted_name) : db_(&db), name_(std::move(quoted_name)) {}
    Connection* db_;  // null once released
    std::string name_;
};

}  // namespace vostrel::sql
