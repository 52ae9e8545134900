#pragma once
// A prepared SQLite statement: ?1..?n parameters bound from C++ values, and
// the row it stands on read back through typed getters.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/result.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace vostrel::sql {

enum class Step { row, done };

// The current row of a statement. Columns count from 0, as SQLite's do.
// A getter converts as SQLite does (NULL reads as 0 or empty); use the
// optional_ variants where NULL means "absent".
class Row {
public:
    explicit Row(sqlite3_stmt* stmt) : stmt_(stmt) {}

    int column_count() const;
    std::string_view column_name(int column) const;
    bool is_null(int column) const;

    std::int64_t int64(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    std::vector<std::uint8_t> blob(int column) const;

    std::optional<std::int64_t> optional_int64(int column) const;
    std::optional<double> optional_real(int column) const;
    std::optional<std::string> optional_text(int column) const;
    std::optional<std::vector<std::uint8_t>> optional_blob(int column) const;

private:
    sqlite3_stmt* stmt_;
};

namespace detail {
template <class T>
inline constexpr bool is_optional = false;
template <class T>
inline constexpr bool is_optional<std::optional<T>> = true;
template <class>
inline constexpr bool unsupported = false;
}  // namespace detail

class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // The number of ?n parameters the statement takes.
    int parameter_count() const;

    // Binds parameter ?index (from 1). Takes integers, bool (as 0/1), double,
    // text, blobs (spans of std::byte or uint8_t, byte vectors) and NULL
    // (std::nullopt, nullptr, or an empty std::optional). A NaN is refused
    // before it reaches SQLite, which would silently store NULL.
    template <class T>
    Result<void> bind(int index, const T& value);

    // Resets the statement and binds ?1..?n in order; the count must match.
    // On a failure no parameter stays bound.
    template <class... Args>
    Result<void> bind_all(const Args&... args);

    Result<void> bind_null(int index);
    Result<void> bind_int64(int index, std::int64_t value);
    Result<void> bind_double(int index, double value);
    Result<void> bind_text(int index, std::string_view value);
    Result<void> bind_blob(int index, std::span<const std::byte> value);

    Result<Step> step();
    Row row() const { return Row(stmt_); }

    // Back to the start, parameters cleared, ready to bind and run again.
    void reset();

private:
    friend class Connection;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    Result<void> check_count(int given) const;
    void clear_bindings();

    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

template <class T>
Result<void> Statement::bind(int index, const T& value) {
    using V = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<V, std::nullopt_t> || std::is_same_v<V, std::nullptr_t>) {
        return bind_null(index);
    } else if constexpr (detail::is_optional<V>) {
        return value ? bind(index, *value) : bind_null(index);
    } else if constexpr (std::is_same_v<V, bool>) {
        return bind_int64(index, value ? 1 : 0);
    } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
        return bind_int64(index, value);
    } else if constexpr (std::is_integral_v<V>) {
        if (std::cmp_greater(value, std::numeric_limits<std::int64_t>::max())) {
            return fail("Value ?" + std::to_string(index) +
                        " is larger than the database's integers can hold.");
        }
        return bind_int64(index, static_cast<std::int64_t>(value));
    } else if constexpr (std::is_floating_point_v<V>) {
        return bind_double(index, static_cast<double>(value));
    } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
        return bind_text(index, std::string_view(value));
    } else if constexpr (std::is_convertible_v<const V&, std::span<const std::byte>>) {
        return bind_blob(index, std::span<const std::byte>(value));
    } else if constexpr (std::is_convertible_v<const V&, std::span<const std::uint8_t>>) {
        return bind_blob(index, std::as_bytes(std::span<const std::uint8_t>(value)));
    } else {
        static_assert(detail::unsupported<V>, "this type cannot be bound to an SQL parameter");
    }
}

template <class... Args>
Result<void> Statement::bind_all(const Args&... args) {
    reset();
    if (auto counted = check_count(static_cast<int>(sizeof...(Args))); !counted) return counted;
    Result<void> outcome;
    int index = 0;
    (void)index;  // unused when the statement takes no parameters
    // Stops at the first failure: && short-circuits the fold.
    if (!((outcome = bind(++index, args), outcome.has_value()) && ...)) clear_bindings();
    return outcome;
}

}  // namespace vostrel::sql
