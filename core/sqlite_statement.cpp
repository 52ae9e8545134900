#include "core/sqlite_statement.hpp"

#include <cmath>
#include <utility>

#include <sqlite3.h>

#include "core/sqlite_error.hpp"

namespace vostrel::sql {
namespace {

Result<void> bound(sqlite3* db, int rc) {
    if (rc == SQLITE_OK) return {};
    return std::unexpected(sqlite_error(db, rc));
}

}  // namespace

int Row::column_count() const { return sqlite3_column_count(stmt_); }

std::string_view Row::column_name(int column) const {
    const char* name = sqlite3_column_name(stmt_, column);
    return name ? std::string_view(name) : std::string_view();
}

bool Row::is_null(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::int64_t Row::int64(int column) const { return sqlite3_column_int64(stmt_, column); }

double Row::real(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Row::text(int column) const {
    // The pointer first, then the length: that order is what SQLite documents.
    const auto* data = sqlite3_column_text(stmt_, column);
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
    if (data == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(data), size);
}

std::vector<std::uint8_t> Row::blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column));
    if (data == nullptr) return {};
    return std::vector<std::uint8_t>(data, data + size);
}

std::optional<std::int64_t> Row::optional_int64(int column) const {
    if (is_null(column)) return std::nullopt;
    return int64(column);
}

std::optional<double> Row::optional_real(int column) const {
    if (is_null(column)) return std::nullopt;
    return real(column);
}

std::optional<std::string> Row::optional_text(int column) const {
    if (is_null(column)) return std::nullopt;
    return text(column);
}

std::optional<std::vector<std::uint8_t>> Row::optional_blob(int column) const {
    if (is_null(column)) return std::nullopt;
    return blob(column);
}

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = std::exchange(other.db_, nullptr);
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

int Statement::parameter_count() const { return sqlite3_bind_parameter_count(stmt_); }

Result<void> Statement::check_count(int given) const {
    const int wanted = parameter_count();
    if (given == wanted) return {};
    return fail("The statement takes " + std::to_string(wanted) + " values but " +
                std::to_string(given) + " were given.");
}

void Statement::clear_bindings() { sqlite3_clear_bindings(stmt_); }

Result<void> Statement::bind_null(int index) { return bound(db_, sqlite3_bind_null(stmt_, index)); }

Result<void> Statement::bind_int64(int index, std::int64_t value) {
    return bound(db_, sqlite3_bind_int64(stmt_, index, value));
}

Result<void> Statement::bind_double(int index, double value) {
    if (std::isnan(value)) {
        return fail("Value ?" + std::to_string(index) +
                    " is not a number (NaN), which the database cannot store.");
    }
    return bound(db_, sqlite3_bind_double(stmt_, index, value));
}

Result<void> Statement::bind_text(int index, std::string_view value) {
    // A null pointer would bind NULL; an empty text must stay an empty text.
    const char* data = value.data() ? value.data() : "";
    return bound(
        db_, sqlite3_bind_text64(stmt_, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

Result<void> Statement::bind_blob(int index, std::span<const std::byte> value) {
    // A null pointer would bind NULL; an empty blob must stay an empty blob.
    if (value.empty()) return bound(db_, sqlite3_bind_zeroblob(stmt_, index, 0));
    return bound(db_,
                 sqlite3_bind_blob64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT));
}

Result<Step> Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return Step::row;
    if (rc == SQLITE_DONE) return Step::done;
    return std::unexpected(sqlite_error(db_, rc));
}

void Statement::reset() {
    // sqlite3_reset repeats the last step's error, which step() already reported.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

}  // namespace vostrel::sql
