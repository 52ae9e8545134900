#include "core/text_encoding.hpp"

#include <array>
#include <cstdint>
#include <fmt/format.h>
#include <optional>

#include "core/text_utf8.hpp"

namespace vostrel::text {
namespace {

std::uint16_t unit_at(std::string_view bytes, std::size_t offset, ByteOrder order) {
    const auto first = static_cast<unsigned char>(bytes[offset]);
    const auto second = static_cast<unsigned char>(bytes[offset + 1]);
    return order == ByteOrder::little_endian ? static_cast<std::uint16_t>(first | (second << 8))
                                             : static_cast<std::uint16_t>((first << 8) | second);
}

bool is_high_surrogate(std::uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(std::uint16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Walks the whole units; on_unpaired decides what an unpaired surrogate does
// (returns false to stop).
template <class OnUnpaired>
bool decode_units(std::string_view bytes, ByteOrder order, std::string& out,
                  OnUnpaired on_unpaired) {
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const std::uint16_t unit = unit_at(bytes, 2 * i, order);
        if (is_high_surrogate(unit) && i + 1 < units) {
            const std::uint16_t next = unit_at(bytes, 2 * (i + 1), order);
            if (is_low_surrogate(next)) {
                append_utf8(out, 0x10000 + ((char32_t{unit} - 0xD800) << 10) +
                                     (char32_t{next} - 0xDC00));
                ++i;
                continue;
            }
        }
        if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            if (!on_unpaired()) return false;
            append_utf8(out, replacement_character);
            continue;
        }
        append_utf8(out, unit);
    }
    return true;
}

void append_unit(std::string& out, std::uint16_t unit, ByteOrder order) {
    const auto low = static_cast<char>(unit & 0xFF);
    const auto high = static_cast<char>(unit >> 8);
    if (order == ByteOrder::little_endian) {
        out.push_back(low);
        out.push_back(high);
    } else {
        out.push_back(high);
        out.push_back(low);
    }
}

// WHATWG index-windows-1252 for 0x80..0x9F.
constexpr std::array<char16_t, 32> windows1252_high_controls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t windows1252_decode(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return windows1252_high_controls[byte - 0x80];
    return byte;
}

std::optional<unsigned char> windows1252_encode(char32_t code_point) {
    if (code_point < 0x80 || (code_point >= 0xA0 && code_point <= 0xFF)) {
        return static_cast<unsigned char>(code_point);
    }
    for (std::size_t i = 0; i < windows1252_high_controls.size(); ++i) {
        if (windows1252_high_controls[i] == code_point) return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

}  // namespace

std::string utf16_to_utf8(std::string_view bytes, ByteOrder order) {
    std::string out;
    out.reserve(bytes.size());
    decode_units(bytes, order, out, [] { return true; });
    if (bytes.size() % 2 != 0) append_utf8(out, replacement_character);
    return out;
}

Result<std::string> utf16_to_utf8_strict(std::string_view bytes, ByteOrder order) {
    if (bytes.size() % 2 != 0) {
        return fail("The UTF-16 text has an odd number of bytes, so its last character is cut.");
    }
    std::string out;
    out.reserve(bytes.size());
    if (!decode_units(bytes, order, out, [] { return false; })) {
        return fail("The UTF-16 text holds an unpaired surrogate, so it isn't valid UTF-16.");
    }
    return out;
}

std::string utf8_to_utf16(std::string_view utf8, ByteOrder order) {
    std::string out;
    out.reserve(utf8.size() * 2);
    for (const char32_t code_point : CodePoints(utf8)) {
        if (code_point < 0x10000) {
            append_unit(out, static_cast<std::uint16_t>(code_point), order);
        } else {
            const char32_t offset = code_point - 0x10000;
            append_unit(out, static_cast<std::uint16_t>(0xD800 + (offset >> 10)), order);
            append_unit(out, static_cast<std::uint16_t>(0xDC00 + (offset & 0x3FF)), order);
        }
    }
    return out;
}

std::string windows1252_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char byte : bytes) append_utf8(out, windows1252_decode(static_cast<unsigned char>(byte)));
    return out;
}

Result<std::string> utf8_to_windows1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (auto it = CodePoints(utf8).begin(), end = CodePoints(utf8).end(); it != end; ++it) {
        if (!it.valid()) {
            return fail(fmt::format("The text isn't valid UTF-8 at byte {}.", it.offset()));
        }
        const std::optional<unsigned char> byte = windows1252_encode(*it);
        if (!byte) {
            return fail(fmt::format("The character U+{:04X} can't be written in Windows-1252.",
                                    static_cast<std::uint32_t>(*it)));
        }
        out.push_back(static_cast<char>(*byte));
    }
    return out;
}

DetectedBom detect_bom(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return {ByteOrderMark::utf8, 3};
    if (bytes.starts_with("\xFF\xFE")) return {ByteOrderMark::utf16_le, 2};
    if (bytes.starts_with("\xFE\xFF")) return {ByteOrderMark::utf16_be, 2};
    return {};
}

}  // namespace vostrel::text
