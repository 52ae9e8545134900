#pragma once
// Byte encodings other than UTF-8 that files and other programs hand us:
// UTF-16 in either byte order and Windows-1252 (WHATWG's table), plus the
// byte-order mark check that file readers start with.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace vostrel::text {

enum class ByteOrder { little_endian, big_endian };

// Lossy: an unpaired surrogate becomes U+FFFD (the unit after an unpaired
// high surrogate is decoded on its own) and an odd trailing byte becomes one
// U+FFFD. A reader that ignores a trailing byte passes an even-length prefix.
std::string utf16_to_utf8(std::string_view bytes, ByteOrder order);

// Strict: fails on an odd byte count or an unpaired surrogate.
Result<std::string> utf16_to_utf8_strict(std::string_view bytes, ByteOrder order);

// No byte-order mark is written; ill-formed UTF-8 is encoded as U+FFFD.
std::string utf8_to_utf16(std::string_view utf8, ByteOrder order);

// Every byte is one character: 0x80-0x9F through the WHATWG index (0x80 is
// "€"; 0x81, 0x8D, 0x8F, 0x90 and 0x9D stay the C1 control of the same value),
// all other bytes the code point of the same value.
std::string windows1252_to_utf8(std::string_view bytes);

// Fails with a sentence naming the first character Windows-1252 cannot hold,
// or on ill-formed UTF-8.
Result<std::string> utf8_to_windows1252(std::string_view utf8);

enum class ByteOrderMark { none, utf8, utf16_le, utf16_be };

struct DetectedBom {
    ByteOrderMark mark = ByteOrderMark::none;
    std::size_t length = 0;  // bytes to skip before the text
};

// EF BB BF, FF FE or FE FF at the start of the bytes.
DetectedBom detect_bom(std::string_view bytes);

}  // namespace vostrel::text
