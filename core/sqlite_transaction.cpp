#include "core/sqlite_transaction.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "core/log.hpp"

namespace vostrel::sql {
namespace {

bool is_identifier(std::string_view name) {
    const auto word_char = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
    return !name.empty() && !std::isdigit(static_cast<unsigned char>(name.front())) &&
           std::all_of(name.begin(), name.end(), word_char);
}

}  // namespace

Result<Transaction> Transaction::begin(Connection& db, BeginMode mode) {
    const char* sql = "BEGIN IMMEDIATE;";
    if (mode == BeginMode::deferred) sql = "BEGIN DEFERRED;";
    if (mode == BeginMode::exclusive) sql = "BEGIN EXCLUSIVE;";
    if (auto begun = db.exec(sql); !begun) return std::unexpected(begun.error());
    return Transaction(db);
}

Transaction::Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Transaction::~Transaction() {
    // SQLite may already have rolled back by itself (after a disk-full error, say).
    if (db_ == nullptr || db_->in_autocommit()) return;
    if (auto undone = db_->exec("ROLLBACK;"); !undone) {
        log::warn("sql", "could not roll back an unfinished transaction: {}",
                  undone.error().message);
    }
}

Result<void> Transaction::commit() {
    if (db_ == nullptr) return fail("This transaction has already ended.");
    // A failed COMMIT leaves the transaction open; the destructor then undoes it.
    if (auto committed = db_->exec("COMMIT;"); !committed) return committed;
    db_ = nullptr;
    return {};
}

Result<void> Transaction::rollback() {
    if (db_ == nullptr) return fail("This transaction has already ended.");
    if (!db_->in_autocommit()) {
        if (auto undone = db_->exec("ROLLBACK;"); !undone) return undone;
    }
    db_ = nullptr;
    return {};
}

Result<Savepoint> Savepoint::begin(Connection& db, std::string_view name) {
    if (!is_identifier(name)) {
        return fail(fmt::format("\"{}\" cannot name a savepoint: use letters, digits and '_' only.", name));
    }
    std::string quoted = fmt::format("\"{}\"", name);
    if (auto begun = db.exec("SAVEPOINT " + quoted + ";"); !begun) {
        return std::unexpected(begun.error());
    }
    return Savepoint(db, std::move(quoted));
}

Savepoint::Savepoint(Savepoint&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), name_(std::move(other.name_)) {}

Savepoint::~Savepoint() {
    if (db_ == nullptr || db_->in_autocommit()) return;
    if (auto undone = db_->exec("ROLLBACK TO " + name_ + "; RELEASE " + name_ + ";"); !undone) {
        log::warn("sql", "could not undo savepoint {}: {}", name_, undone.error().message);
    }
}

Result<void> Savepoint::release() {
    if (db_ == nullptr) return fail("This savepoint has already been released.");
    if (auto released = db_->exec("RELEASE " + name_ + ";"); !released) return released;
    db_ = nullptr;
    return {};
}

Result<void> Savepoint::rollback_to() {
    if (db_ == nullptr) return fail("This savepoint has already been released.");
    return db_->exec("ROLLBACK TO " + name_ + ";");
}

}  // namespace vostrel::sql
