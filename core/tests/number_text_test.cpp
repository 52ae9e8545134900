#include "core/number_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vostrel {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

struct FormRow {
    double value;
    const char* stored;    // float_text
    const char* message;   // float_text_for_messages
    const char* sentence;  // decimal_sentence_text
};

TEST(NumberText, DecimalFormsAgreeOnDigitsAndDifferInNotation) {
    const std::vector<FormRow> rows = {
        {1.0, "1.0", "1.0", "1"},
        {100.0, "100.0", "100.0", "100"},
        {0.5, "0.5", "0.5", "0.5"},
        {12.5, "12.5", "12.5", "12.5"},
        {0.1, "0.1", "0.1", "0.1"},
        {0.00001, "0.00001", "0.00001", "0.00001"},
        {0.00015, "0.00015", "0.00015", "0.00015"},
        {0.000001, "1e-6", "1e-6", "0.000001"},
        {1.5e-7, "1.5e-7", "1.5e-7", "0.00000015"},
        {1e15, "1000000000000000.0", "1000000000000000.0", "1000000000000000"},
        {1e16, "1e+16", "1e16", "10000000000000000"},
        {1.25e20, "1.25e+20", "1.25e20", "125000000000000000000"},
        {1e3, "1000.0", "1000.0", "1000"},
        {-2.5, "-2.5", "-2.5", "-2.5"},
        {0.0, "0.0", "0.0", "0"},
        {-0.0, "-0.0", "-0.0", "-0"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004", "0.30000000000000004"},
        {1e-7, "1e-7", "1e-7", "0.0000001"},
        {1e20, "1e+20", "1e20", "100000000000000000000"},
        {nan, "null", "NaN", "NaN"},
        {inf, "null", "inf", "inf"},
        {-inf, "null", "-inf", "-inf"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        EXPECT_EQ(float_text(row.value), row.stored);
        EXPECT_EQ(float_text_for_messages(row.value), row.message);
        EXPECT_EQ(decimal_sentence_text(row.value), row.sentence);
    }
    EXPECT_EQ(float_text(5e-324), "5e-324");
    EXPECT_EQ(decimal_sentence_text(5e-324), "0." + std::string(323, '0') + "5");
}

TEST(NumberText, StoredFormReadsBackExactly) {
    for (double value : {0.1, 1.0 / 3.0, 123456.789, 6.02214076e23, 2.2250738585072014e-308,
                         1.7976931348623157e308, 9007199254740993.0, -4.35e-6}) {
        const std::string text = float_text(value);
        const auto back = decimal_from_literal(text);
        ASSERT_TRUE(back.has_value()) << text;
        EXPECT_EQ(*back, value) << text;
    }
}

TEST(NumberText, WireNumberHasAtMostFiveDecimalsAndNoNegativeZero) {
    const std::vector<std::pair<double, const char*>> rows = {
        {2.0, "2"},           {0.1, "0.1"},          {1.234567, "1.23457"},
        {1.5, "1.5"},         {0.0, "0"},            {0.123456, "0.12346"},
        {1e9, "1000000000"},  {0.25, "0.25"},        {-0.000001, "0"},
        {-0.0, "0"},          {-1.25, "-1.25"},      {0.000005, "0.00001"},
        {100.10000, "100.1"}, {1e20, "100000000000000000000"},
    };
    for (const auto& [value, expected] : rows) EXPECT_EQ(wire_number(value), expected) << value;
}

TEST(NumberText, WireDecimalGrammar) {
    const std::vector<std::pair<const char*, std::optional<double>>> rows = {
        {"1.5", 1.5},       {"+1.5", 1.5},    {"-1.5", -1.5},      {"2", 2.0},
        {"5.", 5.0},        {".5", 0.5},      {"1e3", 1000.0},     {"1E-2", 0.01},
        {"-.5e+1", -5.0},   {"inf", inf},     {"-Infinity", -inf}, {"INF", inf},
        {"1e400", inf},     {"-1e400", -inf}, {"1e-400", 0.0},     {"", std::nullopt},
        {".", std::nullopt}, {"+", std::nullopt}, {"e5", std::nullopt}, {"1e", std::nullopt},
        {" 1", std::nullopt}, {"1 ", std::nullopt}, {"1,5", std::nullopt}, {"0x10", std::nullopt},
        {"nan(1)", std::nullopt}, {"++1", std::nullopt}, {"1.2.3", std::nullopt},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_wire_decimal(text), expected);
    }
    const auto not_a_number = parse_wire_decimal("NaN");
    ASSERT_TRUE(not_a_number.has_value());
    EXPECT_TRUE(std::isnan(*not_a_number));
}

TEST(NumberText, WireIntegerGrammar) {
    const std::vector<std::pair<const char*, std::optional<std::int64_t>>> rows = {
        {"42", 42},
        {"+42", 42},
        {"-5", -5},
        {"0", 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {" 42", std::nullopt},
        {"4.2", std::nullopt},
        {"42x", std::nullopt},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_wire_integer(text), expected);
    }
}

}  // namespace
}  // namespace vostrel
