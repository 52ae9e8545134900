#include "core/text_unicode.hpp"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vostrel::text {
namespace {

struct ClassRow {
    char32_t code_point;
    bool white_space;
    bool alphabetic;
    bool numeric;
};

TEST(TextUnicode, CharacterClasses) {
    const std::vector<ClassRow> rows = {
        {U'\t', true, false, false},       {U'\r', true, false, false},
        {U' ', true, false, false},        {U'\u0085', true, false, false},
        {U'\u00A0', true, false, false},   {U'\u1680', true, false, false},
        {U'\u2000', true, false, false},   {U'\u200A', true, false, false},
        {U'\u2028', true, false, false},   {U'\u202F', true, false, false},
        {U'\u3000', true, false, false},
        {U'\u200B', false, false, false},  // zero width space is not White_Space
        {U'\uFEFF', false, false, false},  {U'\u180E', false, false, false},
        {U'a', false, true, false},        {U'\u00E9', false, true, false},
        {U'\u4E2D', false, true, false},   {U'\u0345', false, true, false},  // combining, Other_Alphabetic
        {U'\u4E94', false, true, false},  // 五 has a numeric value but is a letter (Lo)
        {U'0', false, false, true},        {U'\u0660', false, false, true},   // Arabic-Indic zero, Nd
        {U'\u2160', false, true, true},    // Roman numeral one: Nl, and Alphabetic
        {U'\u00B2', false, false, true},   {U'\u00BD', false, false, true},   // No
        {U'_', false, false, false},       {U'\uFFFD', false, false, false},
        {char32_t{0x110000}, false, false, false},
    };
    for (const ClassRow& row : rows) {
        const auto hex = static_cast<std::uint32_t>(row.code_point);
        EXPECT_EQ(is_white_space(row.code_point), row.white_space) << std::hex << hex;
        EXPECT_EQ(is_alphabetic(row.code_point), row.alphabetic) << std::hex << hex;
        EXPECT_EQ(is_numeric(row.code_point), row.numeric) << std::hex << hex;
    }
}

struct TrimRow {
    std::string input;
    std::string both;
    std::string start;
    std::string end;
};

TEST(TextUnicode, TrimDropsWhiteSpaceAtTheEnds) {
    const std::string ideographic = "\xE3\x80\x80";  // U+3000
    const std::string nbsp = "\xC2\xA0";             // U+00A0
    const std::string zwsp = "\xE2\x80\x8B";         // U+200B, not White_Space
    const std::vector<TrimRow> rows = {
        {"", "", "", ""},
        {" \t\r\n", "", "", ""},
        {"  a b  ", "a b", "a b  ", "  a b"},
        {ideographic + "x" + nbsp, "x", "x" + nbsp, ideographic + "x"},
        {nbsp + "x" + ideographic + "y" + nbsp, "x" + ideographic + "y",
         "x" + ideographic + "y" + nbsp, nbsp + "x" + ideographic + "y"},
        {zwsp + "x" + zwsp, zwsp + "x" + zwsp, zwsp + "x" + zwsp, zwsp + "x" + zwsp},
        {" \xFF ", "\xFF", "\xFF ", " \xFF"},  // ill-formed bytes are kept as they are
    };
    for (const TrimRow& row : rows) {
        const std::string shown = testing::PrintToString(row.input);
        EXPECT_EQ(trim(row.input), row.both) << shown;
        EXPECT_EQ(trim_start(row.input), row.start) << shown;
        EXPECT_EQ(trim_end(row.input), row.end) << shown;
    }
}

struct CaseRow {
    std::string input;
    std::string upper;
    std::string lower;
};

TEST(TextUnicode, FullCaseMapping) {
    const std::vector<CaseRow> rows = {
        {"", "", ""},
        {"Stra\xC3\x9F" "e", "STRASSE", "stra\xC3\x9F" "e"},                 // ß grows to SS
        {"\xEF\xAC\x81le", "FILE", "\xEF\xAC\x81le"},                          // ﬁ ligature
        {"\xC4\xB0", "\xC4\xB0", "i\xCC\x87"},                                 // İ lowers to i + dot
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3",
         "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},                                 // final sigma
        {"eur/usd 1.5", "EUR/USD 1.5", "eur/usd 1.5"},
        {"a\xFF", "A\xEF\xBF\xBD", "a\xEF\xBF\xBD"},                           // lossy first
    };
    for (const CaseRow& row : rows) {
        EXPECT_EQ(to_upper(row.input), row.upper) << testing::PrintToString(row.input);
        EXPECT_EQ(to_lower(row.input), row.lower) << testing::PrintToString(row.input);
    }
}

TEST(TextUnicode, CaseMappingIgnoresTheDefaultLocale) {
    const std::string previous = uloc_getDefault();
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("tr_TR", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    const std::string upper = to_upper("i");
    const std::string lower = to_lower("I");
    uloc_setDefault(previous.c_str(), &status);
    EXPECT_EQ(upper, "I");  // Turkish rules would give İ
    EXPECT_EQ(lower, "i");  // and dotless ı
}

}  // namespace
}  // namespace vostrel::text
