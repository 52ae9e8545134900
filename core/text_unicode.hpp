#pragma once
// Unicode character classes, trimming and case mapping (ICU underneath).
// Everything here is locale-independent: the result never depends on the
// process locale or the trader's language.

#include <string>
#include <string_view>

namespace vostrel::text {

// Unicode White_Space, e.g. U+0009..U+000D, U+0020, U+0085, U+00A0, U+3000.
bool is_white_space(char32_t code_point);
// Unicode Alphabetic property.
bool is_alphabetic(char32_t code_point);
// General categories Nd, Nl and No (digits, letter numbers such as Roman
// numerals, other numbers such as superscripts and fractions).
bool is_numeric(char32_t code_point);

// Trimming drops White_Space code points; the result views the input.
// Ill-formed bytes are never white space, so they are kept.
std::string_view trim(std::string_view utf8);
std::string_view trim_start(std::string_view utf8);
std::string_view trim_end(std::string_view utf8);

// Full case mapping with the root locale: "ß" -> "SS", final sigma in
// context. Ill-formed input is decoded lossily (U+FFFD) first.
std::string to_upper(std::string_view utf8);
std::string to_lower(std::string_view utf8);

}  // namespace vostrel::text
