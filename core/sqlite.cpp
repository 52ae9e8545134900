#include "core/sqlite.hpp"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include <sqlite3.h>
#include <sys/stat.h>

#include "core/durable_file.hpp"

namespace vostrel::sql {

Error sqlite_error(sqlite3* db, int rc) {
    const char* text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    std::string code;
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: code = busy_code; break;
        case SQLITE_CONSTRAINT: code = constraint_code; break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: code = corrupt_code; break;
        default: break;
    }
    return Error(std::move(code), text ? text : sqlite3_errstr(rc));
}

Result<Connection> Connection::open_with_flags(const std::filesystem::path& path, int flags,
                                               std::chrono::milliseconds busy_timeout) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // SQLite hands out a handle even when opening fails; owning it at once closes it.
    Connection connection(raw);
    if (rc != SQLITE_OK) return std::unexpected(sqlite_error(raw, rc));
    if (auto r = connection.set_busy_timeout(busy_timeout); !r) return std::unexpected(r.error());
    // Debian builds SQLite with foreign keys off; every connection turns them on.
    if (auto r = connection.exec("PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL;"); !r) {
        return std::unexpected(r.error());
    }
    return connection;
}

Result<Connection> Connection::open(const std::filesystem::path& path, const OpenOptions& options) {
    int flags = 0;
    switch (options.mode) {
        case OpenMode::create: flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
        case OpenMode::read_write: flags = SQLITE_OPEN_READWRITE; break;
        case OpenMode::read_only: flags = SQLITE_OPEN_READONLY; break;
    }
    auto connection = open_with_flags(path, flags, options.busy_timeout);
    if (!connection || !options.wal) return connection;

    // SQLite answers the journal mode in force; a file that cannot use WAL
    // keeps its old mode without an error, which must not pass unnoticed.
    auto mode = connection->query_one("PRAGMA journal_mode = WAL",
                                      [](const Row& row) { return row.text(0); });
    if (!mode) return std::unexpected(mode.error());
    const std::string in_force = mode->value_or("");
    if (in_force != "wal") {
        return fail("The database could not switch to write-ahead logging; its journal mode is \"" +
                    in_force + "\".");
    }
    return connection;
}

Result<Connection> Connection::open_foreign(const std::filesystem::path& path) {
    if (!path.is_absolute()) {
        return fail("A database from outside is opened by its full path only, and \"" +
                    path.string() + "\" is not one.");
    }
    // Resolve the folder, so only the file's own name is judged for being a
    // link: a home folder reached through a link stays usable.
    std::error_code error;
    const auto folder = std::filesystem::canonical(path.parent_path(), error);
    if (error) {
        return fail("Could not open \"" + path.string() +
                    "\": " + file::os_error_text(error.value()));
    }
    const auto resolved = folder / path.filename();
    struct stat info {};
    if (::lstat(resolved.c_str(), &info) != 0) {
        return fail("Could not open \"" + path.string() + "\": " + file::os_error_text(errno));
    }
    if (S_ISLNK(info.st_mode)) {
        return fail("\"" + path.string() +
                    "\" is a symbolic link; a database from outside is only opened directly.");
    }

    // NOFOLLOW repeats the link check inside SQLite, closing the gap after lstat.
    auto connection = open_with_flags(resolved, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW,
                                      default_busy_timeout);
    if (!connection) return connection;
    if (const int rc = sqlite3_db_config(connection->db_, SQLITE_DBCONFIG_DEFENSIVE, 1,
                                         static_cast<int*>(nullptr));
        rc != SQLITE_OK) {
        return std::unexpected(sqlite_error(connection->db_, rc));
    }
    // Functions and views in a foreign schema must not run with our privileges.
    if (auto r = connection->exec("PRAGMA trusted_schema = OFF;"); !r) {
        return std::unexpected(r.error());
    }
    return connection;
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

// close_v2 waits for statements still alive instead of failing with SQLITE_BUSY.
Connection::~Connection() { sqlite3_close_v2(db_); }

Result<void> Connection::exec(std::string_view script) {
    const std::string text(script);
    char* raw_message = nullptr;
    const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &raw_message);
    const std::unique_ptr<char, decltype(&sqlite3_free)> message(raw_message, &sqlite3_free);
    if (rc == SQLITE_OK) return {};
    Error error = sqlite_error(db_, rc);
    if (message) error.message = message.get();
    return std::unexpected(std::move(error));
}

Result<Statement> Connection::prepare(std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
    Statement statement(db_, raw);
    if (rc != SQLITE_OK) return std::unexpected(sqlite_error(db_, rc));
    if (raw == nullptr) return fail("The SQL text holds no statement.");

    const auto rest = static_cast<int>(sql.data() + sql.size() - tail);
    if (rest > 0) {
        sqlite3_stmt* extra = nullptr;
        const int extra_rc = sqlite3_prepare_v2(db_, tail, rest, &extra, nullptr);
        sqlite3_finalize(extra);
        if (extra_rc != SQLITE_OK || extra != nullptr) {
            return fail("The SQL text holds more than one statement; only one can be prepared.");
        }
    }
    return statement;
}

Result<void> Connection::set_busy_timeout(std::chrono::milliseconds timeout) {
    const auto ms = std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INT32_MAX);
    if (const int rc = sqlite3_busy_timeout(db_, static_cast<int>(ms)); rc != SQLITE_OK) {
        return std::unexpected(sqlite_error(db_, rc));
    }
    return {};
}

bool Connection::in_autocommit() const { return sqlite3_get_autocommit(db_) != 0; }

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }

Result<int> Connection::user_version() {
    auto version = query_one("PRAGMA user_version",
                             [](const Row& row) { return static_cast<int>(row.int64(0)); });
    if (!version) return std::unexpected(version.error());
    return version->value_or(0);
}

Result<void> Connection::set_user_version(int version) {
    // PRAGMA takes no parameters; the value is a formatted integer, never outside text.
    return exec("PRAGMA user_version = " + std::to_string(version) + ";");
}

}  // namespace vostrel::sql
