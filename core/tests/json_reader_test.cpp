#include "core/json_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vostrel::json {
namespace {

struct SyntaxRow {
    std::string text;
    std::string error;
};

std::vector<SyntaxRow> syntax_rows() {
    return {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  \n ", "EOF while parsing a value at line 2 column 1"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{\"a\":1,2:3}", "key must be a string at line 1 column 8"},
        {"{\"a\":}", "expected value at line 1 column 6"},
        {"[,1]", "expected value at line 1 column 2"},
        {"x", "expected value at line 1 column 1"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulx", "expected ident at line 1 column 4"},
        {"{\n  \"a\": tru\n}", "expected ident at line 3 column 0"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"a\\x\"", "invalid escape at line 1 column 4"},
        {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
        {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
        {"\"\\u12G4\"", "invalid escape at line 1 column 7"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
        {"01", "invalid number at line 1 column 2"},
        {"-", "invalid number at line 1 column 1"},
        {"-a", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.x", "invalid number at line 1 column 3"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1e+", "EOF while parsing a value at line 1 column 3"},
        {"1ex", "invalid number at line 1 column 3"},
        {"[1e400]", "number out of range at line 1 column 6"},
        {"-1e400", "number out of range at line 1 column 6"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"{}\n\n  }", "trailing characters at line 3 column 3"},
        {std::string(128, '['), "recursion limit exceeded at line 1 column 128"},
    };
}

TEST(JsonReader, SyntaxFailuresCarryTheirMessageAndPosition) {
    for (const auto& row : syntax_rows()) {
        SCOPED_TRACE(row.text);
        const auto tree = parse_json(row.text);
        ASSERT_FALSE(tree.has_value());
        EXPECT_EQ(tree.error().message, row.error);
        EXPECT_FALSE(parse_json_ordered(row.text).has_value());
    }
}

// A discarded value must be just as well-formed as a kept one.
TEST(JsonReader, SkippingFailsExactlyLikeReading) {
    for (const auto& row : syntax_rows()) {
        SCOPED_TRACE(row.text);
        TextReader reader(row.text);
        auto skipped = reader.skip_value();
        if (skipped) skipped = reader.finish();
        ASSERT_FALSE(skipped.has_value());
        EXPECT_EQ(skipped.error().sentence(), row.error);
    }
}

TEST(JsonReader, NestingUpToTheLimitIsAccepted) {
    const std::string deep = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(parse_json(deep).has_value());
    TextReader reader(deep);
    EXPECT_TRUE(reader.skip_value().has_value());
    EXPECT_EQ(parse_json("[" + deep + "]").error().message,
              "recursion limit exceeded at line 1 column 128");
}

TEST(JsonReader, TreeSortsKeysKeepsTheLaterRepeatAndNumberClasses) {
    const auto tree = parse_json(
        R"( {"b": 1, "a": -2, "c": 1.0, "b": 3, "big": 18446744073709551616,
             "max": 18446744073709551615, "negzero": -0, "low": -9223372036854775809,
             "s": "\u00e9\ud83d\ude00\/\b"} )");
    ASSERT_TRUE(tree.has_value()) << tree.error().message;
    std::vector<std::string> keys;
    for (const auto& [key, value] : tree->items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "big", "c", "low", "max", "negzero", "s"}));
    EXPECT_EQ((*tree)["b"], 3);
    EXPECT_TRUE((*tree)["a"].is_number_integer() && !(*tree)["a"].is_number_unsigned());
    EXPECT_TRUE((*tree)["b"].is_number_unsigned());
    EXPECT_TRUE((*tree)["c"].is_number_float());
    EXPECT_TRUE((*tree)["big"].is_number_float());
    EXPECT_EQ((*tree)["max"].get<std::uint64_t>(), 18446744073709551615u);
    EXPECT_TRUE((*tree)["negzero"].is_number_float());
    EXPECT_TRUE(std::signbit((*tree)["negzero"].get<double>()));
    EXPECT_TRUE((*tree)["low"].is_number_float());
    EXPECT_EQ((*tree)["s"], "\u00e9\U0001F600/\b");
}

TEST(JsonReader, OrderedTreeKeepsTextOrderAndTheLaterRepeatInPlace) {
    const auto tree = parse_json_ordered(R"({"b": 1, "a": 2, "b": 3})");
    ASSERT_TRUE(tree.has_value());
    EXPECT_EQ(tree->dump(), R"({"b":3,"a":2})");
}

}  // namespace
}  // namespace vostrel::json
