#pragma once
// Small helpers every history-store query uses: integer reads, collectors
// that gather integer rows into lists, stored JSON text into a value, and
// the hexadecimal SHA-256 used for payload hashes and fingerprints.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/crypto.hpp"
#include "core/json_value.hpp"
#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::history {

// The first column of the first row as an integer; a query without rows is an error.
Result<std::int64_t> query_i64(sql::Connection& db, std::string_view sql);

// A column that must hold an INTEGER; REAL, TEXT, BLOB and NULL are errors
// naming the column.
Result<std::int64_t> integer_column(const sql::Row& row, int column);

// The same for a column that may be NULL, which reads as nothing.
Result<std::optional<std::int64_t>> optional_integer_column(const sql::Row& row, int column);

// One step of an id list: the next row's single integer, or nothing at the end.
Result<std::optional<std::int64_t>> next_row_i64(sql::Statement& statement);

// Whole lists of one, two or three integer columns. The first bad row fails
// the whole query: no partial list comes back.
template <class... Args>
Result<std::vector<std::int64_t>> collect_i64(sql::Connection& db, std::string_view sql, const Args&... args);
template <class... Args>
Result<std::vector<std::pair<std::int64_t, std::int64_t>>> collect_int_pairs(sql::Connection& db,
                                                                             std::string_view sql,
                                                                             const Args&... args);
template <class... Args>
Result<std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>>> collect_int_triples(
    sql::Connection& db, std::string_view sql, const Args&... args);

// A stored JSON document as a value; nothing unless the text is exactly one
// document (white space around it allowed).
std::optional<json::Value> parse_json_text(std::string text);

// SHA-256 as 64 lower-case hexadecimal digits.
std::string sha256_hex(crypto::ByteView bytes);
std::string sha256_hex(std::string_view text);

// ---------------------------------------------------------------------------

namespace detail {
template <std::size_t N, class Element, class... Args>
Result<std::vector<Element>> collect(sql::Connection& db, std::string_view sql, const Args&... args) {
    std::vector<Element> list;
    auto done = db.query_all(
        sql,
        [&](const sql::Row& row) -> Result<void> {
            std::array<std::int64_t, N> values{};
            for (std::size_t i = 0; i < N; ++i) {
                auto value = integer_column(row, static_cast<int>(i));
                if (!value) return std::unexpected(value.error());
                values[i] = *value;
            }
            if constexpr (N == 1) {
                list.push_back(values[0]);
            } else {
                list.push_back(std::apply([](auto... v) { return Element{v...}; }, values));
            }
            return {};
        },
        args...);
    if (!done) return std::unexpected(done.error());
    return list;
}
}  // namespace detail

template <class... Args>
Result<std::vector<std::int64_t>> collect_i64(sql::Connection& db, std::string_view sql, const Args&... args) {
    return detail::collect<1, std::int64_t>(db, sql, args...);
}

template <class... Args>
Result<std::vector<std::pair<std::int64_t, std::int64_t>>> collect_int_pairs(sql::Connection& db,
                                                                             std::string_view sql,
                                                                             const Args&... args) {
    return detail::collect<2, std::pair<std::int64_t, std::int64_t>>(db, sql, args...);
}

template <class... Args>
Result<std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>>> collect_int_triples(
    sql::Connection& db, std::string_view sql, const Args&... args) {
    return detail::collect<3, std::tuple<std::int64_t, std::int64_t, std::int64_t>>(db, sql, args...);
}

}  // namespace vostrel::history
