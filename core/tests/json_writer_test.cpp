#include "core/json_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/json_reader.hpp"

namespace vostrel::json {
namespace {

OrderedValue sample_tree() {
    OrderedValue tree = OrderedValue::object();
    tree["port"] = 80;
    tree["list"] = OrderedValue::array({1, "two"});
    tree["empty_list"] = OrderedValue::array();
    tree["empty_map"] = OrderedValue::object();
    tree["nested"] = OrderedValue::object();
    tree["nested"]["on"] = true;
    tree["nested"]["none"] = nullptr;
    return tree;
}

TEST(JsonWriter, PrettyFormIndentsTwoSpacesAndKeepsEmptyContainersOnTheKeyLine) {
    EXPECT_EQ(write_tree(sample_tree(), Style::pretty),
              "{\n"
              "  \"port\": 80,\n"
              "  \"list\": [\n"
              "    1,\n"
              "    \"two\"\n"
              "  ],\n"
              "  \"empty_list\": [],\n"
              "  \"empty_map\": {},\n"
              "  \"nested\": {\n"
              "    \"on\": true,\n"
              "    \"none\": null\n"
              "  }\n"
              "}");
}

TEST(JsonWriter, CompactFormHasNoWhiteSpace) {
    EXPECT_EQ(write_tree(sample_tree(), Style::compact),
              R"({"port":80,"list":[1,"two"],"empty_list":[],"empty_map":{},"nested":{"on":true,"none":null}})");
    EXPECT_EQ(write_tree(OrderedValue::object(), Style::pretty), "{}");
    EXPECT_EQ(write_tree(OrderedValue::array(), Style::pretty), "[]");
    EXPECT_EQ(write_tree(OrderedValue("x"), Style::pretty), "\"x\"");
}

TEST(JsonWriter, SortedTreesAreWrittenInKeyOrder) {
    const auto tree = parse_json(R"({"b": 1, "a": [2]})");
    ASSERT_TRUE(tree.has_value());
    EXPECT_EQ(write_tree(*tree, Style::compact), R"({"a":[2],"b":1})");
}

TEST(JsonWriter, NumbersUseTheStoredForms) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const OrderedValue numbers = OrderedValue::array(
        {1.0, 100.0, 0.5, 0.00001, 0.000001, 1e15, 1e16, nan, inf, -inf, -300,
         std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::int64_t>::min()});
    EXPECT_EQ(write_tree(numbers, Style::compact),
              "[1.0,100.0,0.5,0.00001,1e-6,1000000000000000.0,1e+16,null,null,null,-300,"
              "18446744073709551615,-9223372036854775808]");
}

TEST(JsonWriter, StringsGetMinimalEscapesAndIllFormedBytesAreReplaced) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"q\"b\\", R"("q\"b\\")"},
        {"\n\t\r\b\f", R"("\n\t\r\b\f")"},
        {std::string("\x00\x1f", 2), R"("\u0000\u001f")"},
        {"caf\xc3\xa9 / \x7f", "\"caf\xc3\xa9 / \x7f\""},
        {"a\xff" "b", "\"a\xef\xbf\xbd" "b\""},
    };
    for (const auto& [text, written] : rows) {
        std::string out;
        append_string_literal(out, text);
        EXPECT_EQ(out, written);
    }
    OrderedValue keyed = OrderedValue::object();
    keyed["k\"\n"] = "v";
    EXPECT_EQ(write_tree(keyed, Style::compact), R"({"k\"\n":"v"})");
}

}  // namespace
}  // namespace vostrel::json
