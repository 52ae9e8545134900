#include "core/text_encoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vostrel::text {
namespace {

using namespace std::string_literals;

const std::string fffd = "\xEF\xBF\xBD";
const std::string grinning = "\xF0\x9F\x98\x80";  // U+1F600 = D83D DE00

// Big-endian form of little-endian bytes: each whole unit swapped, an odd
// trailing byte left where it is.
std::string swap_units(std::string bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

struct Utf16Row {
    const char* name;
    std::string little_endian;
    std::string lossy;
    bool strict_ok;
};

TEST(TextUtf16, DecodesBothByteOrdersLossyAndStrict) {
    const std::vector<Utf16Row> rows = {
        {"empty", "", "", true},
        {"ascii", "h\0i\0"s, "hi", true},
        {"bmp", "\xAC\x20\xE9\x00"s, "\xE2\x82\xAC\xC3\xA9", true},
        {"surrogate pair", "\x3D\xD8\x00\xDE"s, grinning, true},
        {"high surrogate at the end", "a\0\x3D\xD8"s, "a" + fffd, false},
        {"high surrogate before a letter", "\x3D\xD8" "A\0"s, fffd + "A", false},
        {"two high surrogates then a low", "\x3D\xD8\x3D\xD8\x00\xDE"s, fffd + grinning, false},
        {"lone low surrogate", "\x00\xDE" "b\0"s, fffd + "b", false},
        {"pair in the wrong order", "\x00\xDE\x3D\xD8"s, fffd + fffd, false},
        {"odd trailing byte", "h\0i"s, "h" + fffd, false},
    };
    for (const Utf16Row& row : rows) {
        const std::string big_endian = swap_units(row.little_endian);
        EXPECT_EQ(utf16_to_utf8(row.little_endian, ByteOrder::little_endian), row.lossy) << row.name;
        EXPECT_EQ(utf16_to_utf8(big_endian, ByteOrder::big_endian), row.lossy) << row.name;

        const Result<std::string> strict_le = utf16_to_utf8_strict(row.little_endian, ByteOrder::little_endian);
        const Result<std::string> strict_be = utf16_to_utf8_strict(big_endian, ByteOrder::big_endian);
        ASSERT_EQ(strict_le.has_value(), row.strict_ok) << row.name;
        ASSERT_EQ(strict_be.has_value(), row.strict_ok) << row.name;
        if (row.strict_ok) {
            EXPECT_EQ(*strict_le, row.lossy) << row.name;
            EXPECT_EQ(*strict_be, row.lossy) << row.name;
            // Well-formed rows encode back to the same bytes.
            EXPECT_EQ(utf8_to_utf16(row.lossy, ByteOrder::little_endian), row.little_endian) << row.name;
            EXPECT_EQ(utf8_to_utf16(row.lossy, ByteOrder::big_endian), big_endian) << row.name;
        } else {
            EXPECT_FALSE(strict_le.error().message.empty()) << row.name;
        }
    }
}

TEST(TextUtf16, EncodingIllFormedUtf8WritesReplacementCharacters) {
    EXPECT_EQ(utf8_to_utf16("a\xFF", ByteOrder::little_endian), "a\0\xFD\xFF"s);
    EXPECT_EQ(utf8_to_utf16("\xED\xA0\x80", ByteOrder::big_endian), "\xFF\xFD\xFF\xFD\xFF\xFD"s);
}

TEST(TextWindows1252, DecodesByTheWhatwgIndex) {
    const std::vector<std::pair<char, std::string>> rows = {
        {'\x80', "\xE2\x82\xAC"},  // €
        {'\x81', "\xC2\x81"},      // the five unassigned bytes keep their C1 control
        {'\x8D', "\xC2\x8D"},      {'\x8F', "\xC2\x8F"},
        {'\x90', "\xC2\x90"},      {'\x9D', "\xC2\x9D"},
        {'\x8A', "\xC5\xA0"},      // Š
        {'\x99', "\xE2\x84\xA2"},  // ™
        {'\x9F', "\xC5\xB8"},      // Ÿ
        {'\xA0', "\xC2\xA0"},      {'\xE9', "\xC3\xA9"},
        {'\xFF', "\xC3\xBF"},      {'A', "A"},
        {'\0', "\0"s},
    };
    for (const auto& [byte, utf8] : rows) {
        EXPECT_EQ(windows1252_to_utf8(std::string(1, byte)), utf8)
            << std::hex << static_cast<int>(static_cast<unsigned char>(byte));
    }
}

TEST(TextWindows1252, EveryByteRoundTrips) {
    std::string all_bytes;
    for (int b = 0; b < 256; ++b) all_bytes.push_back(static_cast<char>(b));
    const Result<std::string> back = utf8_to_windows1252(windows1252_to_utf8(all_bytes));
    ASSERT_TRUE(back.has_value()) << back.error().message;
    EXPECT_EQ(*back, all_bytes);
}

TEST(TextWindows1252, EncodingRefusesWhatItCannotHold) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"a\xE4\xB8\xAD", "The character U+4E2D can't be written in Windows-1252."},
        {"\xC2\x80", "The character U+0080 can't be written in Windows-1252."},  // 0x80 is €
        {"ok\xFF", "The text isn't valid UTF-8 at byte 2."},
    };
    for (const auto& [input, message] : rows) {
        const Result<std::string> encoded = utf8_to_windows1252(input);
        ASSERT_FALSE(encoded.has_value()) << testing::PrintToString(input);
        EXPECT_EQ(encoded.error().message, message);
    }
}

TEST(TextByteOrderMarks, DetectsTheThreeMarks) {
    struct Row {
        std::string bytes;
        ByteOrderMark mark;
        std::size_t length;
    };
    const std::vector<Row> rows = {
        {"\xEF\xBB\xBFtext", ByteOrderMark::utf8, 3},
        {"\xEF\xBB\xBF", ByteOrderMark::utf8, 3},
        {"\xFF\xFEh\0"s, ByteOrderMark::utf16_le, 2},
        {"\xFE\xFF", ByteOrderMark::utf16_be, 2},
        {"\xEF\xBB", ByteOrderMark::none, 0},
        {"\xFF", ByteOrderMark::none, 0},
        {"", ByteOrderMark::none, 0},
        {"text", ByteOrderMark::none, 0},
    };
    for (const Row& row : rows) {
        const DetectedBom found = detect_bom(row.bytes);
        EXPECT_EQ(found.mark, row.mark) << testing::PrintToString(row.bytes);
        EXPECT_EQ(found.length, row.length) << testing::PrintToString(row.bytes);
    }
}

}  // namespace
}  // namespace vostrel::text
