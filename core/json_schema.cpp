#include "core/json_schema.hpp"

#include <fmt/format.h>

namespace vostrel::json {

namespace detail {

bool container_next(TextReader& reader, unsigned char bracket) {
    return reader.skip_whitespace() == bracket;
}

ReadError not_a_container(TextReader& reader, std::string_view expected) {
    if (!reader.peek()) return reader.error_at_peek(message::eof_value);
    return reader.invalid_type_here(expected);
}

std::string RecordLabel::expecting() const {
    if (owner.empty()) return fmt::format("struct {}", name);
    return fmt::format("struct variant {}::{}", owner, name);
}

std::string RecordLabel::with_elements(std::size_t count) const {
    return fmt::format("{} with {} element{}", expecting(), count, count == 1 ? "" : "s");
}

std::string expected_in_sequence(std::size_t count) {
    return count == 1 ? "1 element in sequence" : fmt::format("{} elements in sequence", count);
}

}  // namespace detail

ReadResult<bool> Codec<bool>::read(TextReader& reader) {
    constexpr std::string_view expecting = "a boolean";
    const auto next = reader.skip_whitespace();
    if (!next) return std::unexpected(reader.error_at_peek(message::eof_value));
    if (*next == 't' || *next == 'f') {
        reader.advance();
        auto ok = reader.expect_literal(*next == 't' ? "rue" : "alse");
        if (!ok) return std::unexpected(std::move(ok.error()));
        return *next == 't';
    }
    return std::unexpected(reader.invalid_type_here(expecting));
}

ReadResult<bool> Codec<bool>::from_value(const Value& value) {
    if (!value.is_boolean()) return read_failure(message::invalid_type(found::of(value), "a boolean"));
    return value.get<bool>();
}

namespace {

double as_double(const Number& number) {
    return std::visit([](auto n) { return static_cast<double>(n); }, number);
}

}  // namespace

// A decimal field takes any number, whole numbers included.
ReadResult<double> Codec<double>::read(TextReader& reader) {
    auto number = reader.read_number_value("f64");
    if (!number) return std::unexpected(std::move(number.error()));
    return as_double(*number);
}

ReadResult<double> Codec<double>::from_value(const Value& value) {
    const auto number = number_of(value);
    if (!number) return read_failure(message::invalid_type(found::of(value), "f64"));
    return as_double(*number);
}

ReadResult<std::string> Codec<std::string>::read(TextReader& reader) {
    return reader.read_string_value("a string");
}

ReadResult<std::string> Codec<std::string>::from_value(const Value& value) {
    if (!value.is_string()) return read_failure(message::invalid_type(found::of(value), "a string"));
    return value.get<std::string>();
}

}  // namespace vostrel::json
