#pragma once
// Writes JSON text in the two forms the program stores and sends. Pretty:
// two-space indentation, "key": value, each member and each list element on
// its own line, empty containers as {} and [], no line break at the end.
// Compact: the same without any white space. Decimals in their shortest
// round-trip form ("1.0", "1e-6", "1e+16"), not-finite decimals as null,
// text with the minimal escapes and ill-formed UTF-8 replaced by U+FFFD.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_value.hpp"

namespace vostrel::json {

enum class Style { pretty, compact };

class Writer {
public:
    explicit Writer(Style style, std::size_t reserve = 128);

    void null();
    void boolean(bool value);
    void integer(std::int64_t value);
    void unsigned_integer(std::uint64_t value);
    void decimal(double value);
    void string(std::string_view text);

    void begin_object();
    void key(std::string_view name);  // then exactly one value
    void end_object();
    void begin_array();
    void end_array();

    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

private:
    struct Level {
        bool is_object;
        bool has_members = false;
    };

    void before_value();
    void new_line();
    void close(char bracket);

    Style style_;
    std::string out_;
    std::vector<Level> levels_;
    bool after_key_ = false;
};

// Appends text as a JSON string literal: \" \\ \b \t \n \f \r, other bytes
// below 0x20 as \u00xx, everything else raw (ill-formed UTF-8 replaced).
void append_string_literal(std::string& out, std::string_view text);

// Any value tree in either form, keys in the tree's own order.
std::string write_tree(const Value& value, Style style);
std::string write_tree(const OrderedValue& value, Style style);
void write_tree(Writer& writer, const Value& value);
void write_tree(Writer& writer, const OrderedValue& value);

}  // namespace vostrel::json
