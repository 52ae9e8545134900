#include "core/json_value.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "core/number_text.hpp"
#include "core/text_utf8.hpp"

namespace vostrel::json {

std::optional<Number> number_of(const Value& value) {
    if (value.is_number_unsigned()) return Number(value.get<std::uint64_t>());
    if (value.is_number_integer()) {
        // A tree built in code may hold a non-negative number as signed.
        const auto signed_value = value.get<std::int64_t>();
        if (signed_value >= 0) return Number(static_cast<std::uint64_t>(signed_value));
        return Number(signed_value);
    }
    if (value.is_number_float()) return Number(value.get<double>());
    return std::nullopt;
}

std::string ReadError::sentence() const {
    if (!position) return message;
    return fmt::format("{} at line {} column {}", message, position->line, position->column);
}

namespace message {

std::string invalid_type(std::string_view found, std::string_view expected) {
    return fmt::format("invalid type: {}, expected {}", found, expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
    return fmt::format("invalid value: {}, expected {}", found, expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
    return fmt::format("invalid length {}, expected {}", length, expected);
}

std::string missing_field(std::string_view key) { return fmt::format("missing field `{}`", key); }

std::string duplicate_field(std::string_view key) {
    return fmt::format("duplicate field `{}`", key);
}

std::string unknown_variant(std::string_view variant, std::initializer_list<std::string_view> names) {
    if (names.size() == 0) return fmt::format("unknown variant `{}`, there are no variants", variant);
    std::string text = fmt::format("unknown variant `{}`, expected ", variant);
    if (names.size() == 1) return text + fmt::format("`{}`", *names.begin());
    if (names.size() == 2) {
        return text + fmt::format("`{}` or `{}`", *names.begin(), *(names.begin() + 1));
    }
    text += "one of ";
    bool first = true;
    for (std::string_view name : names) {
        if (!first) text += ", ";
        text += fmt::format("`{}`", name);
        first = false;
    }
    return text;
}

}  // namespace message

namespace found {

std::string null() { return "null"; }

std::string boolean(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string number(const Number& value) {
    if (const auto* u = std::get_if<std::uint64_t>(&value)) return fmt::format("integer `{}`", *u);
    if (const auto* i = std::get_if<std::int64_t>(&value)) return fmt::format("integer `{}`", *i);
    return fmt::format("floating point `{}`", float_text_for_messages(std::get<double>(value)));
}

std::string string(std::string_view text) { return "string " + quoted_for_messages(text); }

std::string of(const Value& value) {
    if (value.is_null()) return null();
    if (value.is_boolean()) return boolean(value.get<bool>());
    if (const auto n = number_of(value)) return number(*n);
    if (value.is_string()) return string(value.get_ref<const std::string&>());
    if (value.is_object()) return map();
    return sequence();  // arrays, and byte strings which only code can build
}

}  // namespace found

namespace {

// Characters written as \u{...}: those outside the printable classes
// (controls, format, surrogates, private use, unassigned, separators other
// than the space) and combining marks.
bool needs_unicode_escape(char32_t c) {
    if (c == U' ') return false;
    if (u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND)) return true;
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_CONTROL_CHAR:
        case U_FORMAT_CHAR:
        case U_SURROGATE:
        case U_PRIVATE_USE_CHAR:
        case U_UNASSIGNED:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_SPACE_SEPARATOR:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string quoted_for_messages(std::string_view text) {
    std::string out = "\"";
    std::size_t offset = 0;
    while (offset < text.size()) {
        const text::DecodedCodePoint decoded = text::decode_utf8_at(text, offset);
        const char32_t c = decoded.code_point;
        switch (c) {
            case U'\0': out += "\\0"; break;
            case U'\t': out += "\\t"; break;
            case U'\r': out += "\\r"; break;
            case U'\n': out += "\\n"; break;
            case U'\\': out += "\\\\"; break;
            case U'"': out += "\\\""; break;
            default:
                if (needs_unicode_escape(c)) {
                    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
                } else if (decoded.valid) {
                    out.append(text.substr(offset, decoded.length));
                } else {
                    text::append_utf8(out, c);
                }
        }
        offset += decoded.length;
    }
    out += '"';
    return out;
}

}  // namespace vostrel::json
