#include "core/text_utf8.hpp"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vostrel::text {
namespace {

const std::string fffd = "\xEF\xBF\xBD";

std::string repeat_fffd(int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += fffd;
    return out;
}

struct LossyRow {
    const char* name;
    std::string input;
    std::string expected;
};

// One U+FFFD per maximal ill-formed subpart.
TEST(TextUtf8, LossyDecodingReplacesEachMaximalSubpartOnce) {
    const std::vector<LossyRow> rows = {
        {"empty", "", ""},
        {"ascii", "abc", "abc"},
        {"two three and four byte forms", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"edges of the ranges", "\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF",
         "\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF"},
        {"overlong four-byte lead stops at its second byte", "\xF0\x80\x80", repeat_fffd(3)},
        {"truncated four-byte sequence is one subpart", "\xF1\x80\x80", repeat_fffd(1)},
        {"truncated sequence before ascii", "\xE1\x80x", fffd + "x"},
        {"overlong two-byte form", "a\xC0\xAF" "b", "a" + repeat_fffd(2) + "b"},
        {"overlong three-byte form", "\xE0\x80\x80", repeat_fffd(3)},
        {"encoded surrogate", "\xED\xA0\x80", repeat_fffd(3)},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", repeat_fffd(4)},
        {"never-used lead bytes", "\xF5\x80\xFF", repeat_fffd(3)},
        {"lone continuation bytes", "\x80\xBF", repeat_fffd(2)},
        {"lead at the very end", "ok\xC2", "ok" + fffd},
        {"the standard's mixed example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         "a" + repeat_fffd(3) + "b" + fffd + "c" + repeat_fffd(2) + "d"},
    };
    for (const LossyRow& row : rows) {
        EXPECT_EQ(to_valid_utf8(row.input), row.expected) << row.name;
        EXPECT_EQ(is_valid_utf8(row.input), row.input == row.expected) << row.name;
    }
}

// ICU's converter follows the same practice, so it serves as an independent oracle.
std::string icu_lossy(const std::string& bytes) {
    std::vector<UChar> utf16(bytes.size() + 1);
    int32_t utf16_length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &utf16_length,
                         bytes.data(), static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    std::string out(utf16_length * 3 + 1, '\0');
    int32_t out_length = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_length, utf16.data(),
                utf16_length, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    out.resize(out_length);
    return out;
}

TEST(TextUtf8, LossyDecodingAgreesWithIcuOnRandomBytes) {
    // Bytes drawn mostly from the interesting boundaries of the lead and continuation ranges.
    const std::vector<unsigned char> alphabet = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                                                 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC,
                                                 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5,
                                                 0xFE, 0xFF};
    std::mt19937 random(20240601);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(1, 7);
    for (int round = 0; round < 50000; ++round) {
        std::string bytes;
        for (int i = length(random); i > 0; --i) bytes.push_back(static_cast<char>(alphabet[pick(random)]));
        const std::string expected = icu_lossy(bytes);
        ASSERT_EQ(to_valid_utf8(bytes), expected) << testing::PrintToString(bytes);
        ASSERT_EQ(is_valid_utf8(bytes), expected == bytes) << testing::PrintToString(bytes);
    }
}

TEST(TextUtf8, EveryScalarValueRoundTripsAndSurrogatesAreRefused) {
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const std::string encoded = encode_utf8(c);
        const DecodedCodePoint decoded = decode_utf8_at(encoded, 0);
        if (c >= 0xD800 && c <= 0xDFFF) {
            ASSERT_EQ(encoded, fffd);
            continue;
        }
        const std::size_t expected_length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        ASSERT_EQ(encoded.size(), expected_length) << std::hex << static_cast<std::uint32_t>(c);
        ASSERT_TRUE(decoded.valid);
        ASSERT_EQ(decoded.code_point, c);
        ASSERT_EQ(decoded.length, expected_length);
    }
    EXPECT_EQ(encode_utf8(0x110000), fffd);
}

TEST(TextUtf8, CountAndCutNeverSplitACharacter) {
    const std::string mixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // a é € 😀
    EXPECT_EQ(count_code_points(mixed), 4u);
    const std::vector<std::pair<std::size_t, std::string>> cuts = {
        {0, ""}, {1, "a"}, {2, "a\xC3\xA9"}, {3, "a\xC3\xA9\xE2\x82\xAC"}, {4, mixed}, {99, mixed}};
    for (const auto& [limit, expected] : cuts) EXPECT_EQ(cut_to_code_points(mixed, limit), expected) << limit;

    // An ill-formed subpart counts and is cut as one unit, as the lossy text shows it.
    const std::string broken = "\xF1\x80\x80" "b\xF0\x80";
    EXPECT_EQ(count_code_points(broken), 4u);
    EXPECT_EQ(cut_to_code_points(broken, 1), "\xF1\x80\x80");
    EXPECT_EQ(count_code_points(to_valid_utf8(broken)), 4u);
}

TEST(TextUtf8, IterationGivesCodePointsWithTheirOffsets) {
    const std::string text = "a\xE2\x82\xAC\xFF\xF0\x9F\x98\x80";
    struct Seen {
        char32_t code_point;
        std::size_t offset;
        bool valid;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    for (auto it = CodePoints(text).begin(); it != CodePoints(text).end(); ++it) {
        seen.push_back({*it, it.offset(), it.valid()});
    }
    const std::vector<Seen> expected = {
        {U'a', 0, true}, {U'\u20AC', 1, true}, {U'\uFFFD', 4, false}, {U'\U0001F600', 5, true}};
    EXPECT_EQ(seen, expected);

    std::u32string collected;
    for (const char32_t c : CodePoints(text)) collected.push_back(c);
    EXPECT_EQ(collected, U"a\u20AC\uFFFD\U0001F600");
}

}  // namespace
}  // namespace vostrel::text
