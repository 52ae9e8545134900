#include "agents/history/rows.hpp"

#include "core/json_reader.hpp"

namespace vostrel::history {
namespace {

std::string column_label(const sql::Row& row, int column) {
    const auto name = row.column_name(column);
    return name.empty() ? "column " + std::to_string(column + 1) : "column \"" + std::string(name) + "\"";
}

}  // namespace

Result<std::int64_t> query_i64(sql::Connection& db, std::string_view sql) {
    auto value = db.query_one(sql, [](const sql::Row& row) { return row.int64(0); });
    if (!value) return std::unexpected(value.error());
    if (!*value) return fail("The query gave no row: " + std::string(sql));
    return **value;
}

Result<std::int64_t> integer_column(const sql::Row& row, int column) {
    if (row.is_null(column)) return fail("The " + column_label(row, column) + " is NULL where an integer belongs.");
    // The connection wrapper reports no storage class, so the value's text
    // decides: an INTEGER reads as exactly the decimal of its own value, a
    // REAL always carries a point or an exponent. (A TEXT or BLOB of exactly
    // such digits cannot be told apart this way and passes.)
    const std::int64_t value = row.int64(column);
    if (row.text(column) != std::to_string(value)) {
        return fail("The " + column_label(row, column) + " does not hold an integer.");
    }
    return value;
}

Result<std::optional<std::int64_t>> optional_integer_column(const sql::Row& row, int column) {
    if (row.is_null(column)) return std::optional<std::int64_t>{};
    auto value = integer_column(row, column);
    if (!value) return std::unexpected(value.error());
    return std::optional<std::int64_t>(*value);
}

Result<std::optional<std::int64_t>> next_row_i64(sql::Statement& statement) {
    auto step = statement.step();
    if (!step) return std::unexpected(step.error());
    if (*step == sql::Step::done) return std::optional<std::int64_t>();
    auto value = integer_column(statement.row(), 0);
    if (!value) return std::unexpected(value.error());
    return std::optional<std::int64_t>(*value);
}

std::optional<json::Value> parse_json_text(std::string text) {
    auto value = json::parse_json(text);
    if (!value) return std::nullopt;
    return std::move(*value);
}

std::string sha256_hex(crypto::ByteView bytes) { return crypto::hex_encode(crypto::sha256(bytes)); }

std::string sha256_hex(std::string_view text) { return sha256_hex(crypto::bytes_of(text)); }

}  // namespace vostrel::history
