#pragma once
// A thin RAII front over SQLite. Every connection enforces foreign keys, syncs
// fully and waits a while for locks. SQL failures come back as Error values
// carrying SQLite's own message; nothing here throws for them.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>

#include "core/result.hpp"
#include "core/sqlite_error.hpp"
#include "core/sqlite_statement.hpp"

namespace vostrel::sql {

inline constexpr std::chrono::milliseconds default_busy_timeout{5000};

enum class OpenMode {
    create,      // read-write, created when missing
    read_write,  // read-write, must exist
    read_only,
};

struct OpenOptions {
    OpenMode mode = OpenMode::create;
    bool wal = false;  // switch the file to write-ahead logging
    std::chrono::milliseconds busy_timeout = default_busy_timeout;
};

namespace detail {
template <class T>
struct RowValue {
    using type = T;
    static constexpr bool is_result = false;
};
template <class T>
struct RowValue<Result<T>> {
    using type = T;
    static constexpr bool is_result = true;
};
}  // namespace detail

class Connection {
public:
    static Result<Connection> open(const std::filesystem::path& path,
                                   const OpenOptions& options = {});

    // A database that came from outside (a restored backup, an imported file):
    // read-only, by absolute path only, never through a symbolic link, with
    // schema code untrusted and SQLite's defensive mode on.
    static Result<Connection> open_foreign(const std::filesystem::path& path);

    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // Runs a script of one or more statements, discarding any rows.
    Result<void> exec(std::string_view script);

    // Exactly one statement; text after it other than white space or comments
    // is refused rather than silently ignored.
    Result<Statement> prepare(std::string_view sql);

    // Prepares, binds ?1..?n from args and runs to completion.
    template <class... Args>
    Result<void> execute(std::string_view sql, const Args&... args);

    // The first row read through read_row(const Row&), or nullopt without one.
    // read_row returns a value or a Result of one.
    template <class ReadRow, class... Args>
    auto query_one(std::string_view sql, ReadRow&& read_row, const Args&... args) -> Result<
        std::optional<typename detail::RowValue<std::invoke_result_t<ReadRow&, const Row&>>::type>>;

    // Calls on_row(const Row&) for each row; on_row returns void or Result<void>,
    // and its first failure ends the query.
    template <class OnRow, class... Args>
    Result<void> query_all(std::string_view sql, OnRow&& on_row, const Args&... args);

    Result<void> set_busy_timeout(std::chrono::milliseconds timeout);
    bool in_autocommit() const;
    std::int64_t last_insert_rowid() const;
    std::int64_t changes() const;  // rows changed by the latest statement

    Result<int> user_version();
    Result<void> set_user_version(int version);

private:
    explicit Connection(sqlite3* db) : db_(db) {}
    static Result<Connection> open_with_flags(const std::filesystem::path& path, int flags,
                                              std::chrono::milliseconds busy_timeout);

    sqlite3* db_;
};

template <class... Args>
Result<void> Connection::execute(std::string_view sql, const Args&... args) {
    auto statement = prepare(sql);
    if (!statement) return std::unexpected(statement.error());
    if (auto bound = statement->bind_all(args...); !bound) return bound;
    for (;;) {
        auto step = statement->step();
        if (!step) return std::unexpected(step.error());
        if (*step == Step::done) return {};
    }
}

template <class ReadRow, class... Args>
auto Connection::query_one(std::string_view sql, ReadRow&& read_row, const Args&... args) -> Result<
    std::optional<typename detail::RowValue<std::invoke_result_t<ReadRow&, const Row&>>::type>> {
    using Traits = detail::RowValue<std::invoke_result_t<ReadRow&, const Row&>>;
    using Value = typename Traits::type;
    static_assert(!std::is_void_v<Value>, "query_one's row reader must give a value");

    auto statement = prepare(sql);
    if (!statement) return std::unexpected(statement.error());
    if (auto bound = statement->bind_all(args...); !bound) return std::unexpected(bound.error());
    auto step = statement->step();
    if (!step) return std::unexpected(step.error());
    if (*step == Step::done) return std::optional<Value>();
    if constexpr (Traits::is_result) {
        auto value = std::invoke(read_row, statement->row());
        if (!value) return std::unexpected(value.error());
        return std::optional<Value>(std::move(*value));
    } else {
        return std::optional<Value>(std::invoke(read_row, statement->row()));
    }
}

template <class OnRow, class... Args>
Result<void> Connection::query_all(std::string_view sql, OnRow&& on_row, const Args&... args) {
    auto statement = prepare(sql);
    if (!statement) return std::unexpected(statement.error());
    if (auto bound = statement->bind_all(args...); !bound) return bound;
    for (;;) {
        auto step = statement->step();
        if (!step) return std::unexpected(step.error());
        if (*step == Step::done) return {};
        if constexpr (std::is_void_v<std::invoke_result_t<OnRow&, const Row&>>) {
            std::invoke(on_row, statement->row());
        } else {
            if (auto handled = std::invoke(on_row, statement->row()); !handled) return handled;
        }
    }
}

}  // namespace vostrel::sql
