#pragma once
// What the JSON readers share: the value trees, the three classes of numbers,
// read failures with their optional position, and the fixed wording of every
// failure ("invalid type: null, expected u16").

#include <cmath>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include <nlohmann/json.hpp>

namespace vostrel::json {

using Value = nlohmann::json;                 // object keys in ascending byte order
using OrderedValue = nlohmann::ordered_json;  // object keys in insertion order

// A float as JSON: NaN and infinity have no JSON form, so they (and a
// missing value) are written as null.
inline OrderedValue finite_or_null(double value) {
    return std::isfinite(value) ? OrderedValue(value) : OrderedValue(nullptr);
}
inline OrderedValue finite_or_null(const std::optional<double>& value) {
    return value ? finite_or_null(*value) : OrderedValue(nullptr);
}
// Any optional value: null when missing, a float as finite_or_null.
template <class T>
OrderedValue value_or_null(const std::optional<T>& value) {
    if (!value) return nullptr;
    if constexpr (std::is_floating_point_v<T>) {
        return finite_or_null(static_cast<double>(*value));
    } else {
        return OrderedValue(*value);
    }
}

// A number keeps the class it was written in: a non-negative whole number,
// a negative whole number, or anything with a fraction or an exponent (also
// a whole number too large for 64 bits).
using Number = std::variant<std::uint64_t, std::int64_t, double>;

// The number held by a value tree, by that class; nullopt for other kinds.
std::optional<Number> number_of(const Value& value);

struct Position {
    std::size_t line = 1;    // from 1
    std::size_t column = 0;  // bytes of the line up to the position
    friend bool operator==(const Position&, const Position&) = default;
};

// A failure of a read. Failures found in text carry where; failures of a
// value tree, and those not yet placed by the text reader, do not.
struct ReadError {
    std::string message;
    std::optional<Position> position;

    // "message at line L column C", or the message alone without a position.
    std::string sentence() const;
};

template <class T>
using ReadResult = std::expected<T, ReadError>;

inline std::unexpected<ReadError> read_failure(std::string message) {
    return std::unexpected<ReadError>(ReadError{std::move(message), std::nullopt});
}

// Fixed message texts of the text reader.
namespace message {
inline constexpr std::string_view eof_value = "EOF while parsing a value";
inline constexpr std::string_view eof_list = "EOF while parsing a list";
inline constexpr std::string_view eof_object = "EOF while parsing an object";
inline constexpr std::string_view eof_string = "EOF while parsing a string";
inline constexpr std::string_view expected_colon = "expected `:`";
inline constexpr std::string_view expected_list_comma_or_end = "expected `,` or `]`";
inline constexpr std::string_view expected_object_comma_or_end = "expected `,` or `}`";
inline constexpr std::string_view expected_ident = "expected ident";
inline constexpr std::string_view expected_value = "expected value";
inline constexpr std::string_view invalid_escape = "invalid escape";
inline constexpr std::string_view invalid_number = "invalid number";
inline constexpr std::string_view number_out_of_range = "number out of range";
inline constexpr std::string_view invalid_code_point = "invalid unicode code point";
inline constexpr std::string_view control_character =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view key_must_be_string = "key must be a string";
inline constexpr std::string_view lone_leading_surrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view trailing_comma = "trailing comma";
inline constexpr std::string_view trailing_characters = "trailing characters";
inline constexpr std::string_view unexpected_end_of_hex_escape = "unexpected end of hex escape";
inline constexpr std::string_view recursion_limit = "recursion limit exceeded";

// "invalid type: <found>, expected <expected>"
std::string invalid_type(std::string_view found, std::string_view expected);
// "invalid value: <found>, expected <expected>"
std::string invalid_value(std::string_view found, std::string_view expected);
// "invalid length <n>, expected <expected>"
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view key);    // "missing field `key`"
std::string duplicate_field(std::string_view key);  // "duplicate field `key`"
// "unknown variant `x`, expected `a`", "... expected `a` or `b`",
// "... expected one of `a`, `b`, `c`"
std::string unknown_variant(std::string_view variant, std::initializer_list<std::string_view> names);
}  // namespace message

// What stood where something else was expected, as failures name it.
namespace found {
std::string null();                      // "null"
std::string boolean(bool value);         // "boolean `true`"
std::string number(const Number& value); // "integer `5`", "integer `-1`", "floating point `1.5`"
std::string string(std::string_view text);  // string "text", escaped for reading
inline std::string map() { return "map"; }
inline std::string sequence() { return "sequence"; }
std::string of(const Value& value);      // any of the above for a value tree
}  // namespace found

// The text in double quotes with quotes, backslashes, control characters and
// characters that do not print escaped ("\n", "\"", "\u{7f}").
std::string quoted_for_messages(std::string_view text);

}  // namespace vostrel::json
