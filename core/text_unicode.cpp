#include "core/text_unicode.hpp"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>

#include <cstdint>
#include <new>
#include <stdexcept>

#include "core/text_utf8.hpp"

namespace vostrel::text {
namespace {

bool in_unicode_range(char32_t code_point) { return code_point <= 0x10FFFF; }

UChar32 as_icu(char32_t code_point) { return static_cast<UChar32>(code_point); }

enum class CaseTarget { upper, lower };

// ICU counts lengths in int32_t; longer texts are mapped in pieces cut on
// code point boundaries.
constexpr std::size_t max_piece = std::size_t{1} << 30;

std::size_t piece_end(std::string_view text, std::size_t start) {
    if (text.size() - start <= max_piece) return text.size();
    std::size_t end = start + max_piece;
    while (end > start && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return end;
}

void map_case_piece(CaseTarget target, std::string_view piece, std::string& out) {
    icu::StringByteSink<std::string> sink(&out);
    UErrorCode status = U_ZERO_ERROR;
    const icu::StringPiece source(piece.data(), static_cast<int32_t>(piece.size()));
    // "" is ICU's root locale: no Turkish dotless i or other language rules.
    if (target == CaseTarget::upper) {
        icu::CaseMap::utf8ToUpper("", 0, source, sink, nullptr, status);
    } else {
        icu::CaseMap::utf8ToLower("", 0, source, sink, nullptr, status);
    }
    if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
    if (U_FAILURE(status)) {
        throw std::runtime_error(std::string("ICU case mapping failed: ") + u_errorName(status));
    }
}

std::string map_case(CaseTarget target, std::string_view utf8) {
    std::string sanitized;
    if (!is_valid_utf8(utf8)) {
        sanitized = to_valid_utf8(utf8);
        utf8 = sanitized;
    }
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t start = 0; start < utf8.size();) {
        const std::size_t end = piece_end(utf8, start);
        map_case_piece(target, utf8.substr(start, end - start), out);
        start = end;
    }
    return out;
}

}  // namespace

bool is_white_space(char32_t code_point) {
    return in_unicode_range(code_point) && u_isUWhiteSpace(as_icu(code_point));
}

bool is_alphabetic(char32_t code_point) {
    return in_unicode_range(code_point) && u_isUAlphabetic(as_icu(code_point));
}

bool is_numeric(char32_t code_point) {
    if (!in_unicode_range(code_point)) return false;
    const auto category = static_cast<UCharCategory>(u_charType(as_icu(code_point)));
    return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER ||
           category == U_OTHER_NUMBER;
}

std::string_view trim_start(std::string_view utf8) {
    for (auto it = CodePoints(utf8).begin(), end = CodePoints(utf8).end(); it != end; ++it) {
        if (!it.valid() || !is_white_space(*it)) return utf8.substr(it.offset());
    }
    return utf8.substr(utf8.size());
}

std::string_view trim_end(std::string_view utf8) {
    std::size_t keep = 0;
    for (auto it = CodePoints(utf8).begin(), end = CodePoints(utf8).end(); it != end; ++it) {
        if (!it.valid() || !is_white_space(*it)) keep = it.offset() + it.length();
    }
    return utf8.substr(0, keep);
}

std::string_view trim(std::string_view utf8) { return trim_end(trim_start(utf8)); }

std::string to_upper(std::string_view utf8) { return map_case(CaseTarget::upper, utf8); }

std::string to_lower(std::string_view utf8) { return map_case(CaseTarget::lower, utf8); }

}  // namespace vostrel::text
