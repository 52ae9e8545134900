#include "core/json_schema.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace vostrel::json_test {

// A small document shaped like the settings file: plain members of each
// kind, a section with defaults of its own, a tagged provider, optional,
// list, map and pair members, and list elements whose fields are required.
struct Calendar {
    bool enabled = false;
    std::string url;
    std::uint32_t minutes_before = 0;
    friend bool operator==(const Calendar&, const Calendar&) = default;
};

struct Alert {
    std::string id;
    double price = 0.0;
    std::int64_t created_ms = 0;
    friend bool operator==(const Alert&, const Alert&) = default;
};

struct ApiProvider {
    std::string model;
    std::string effort;
    friend bool operator==(const ApiProvider&, const ApiProvider&) = default;
};

struct CliProvider {
    std::string model;
    std::string effort;
    std::string path;
    friend bool operator==(const CliProvider&, const CliProvider&) = default;
};

using Provider = std::variant<ApiProvider, CliProvider>;

struct Doc {
    std::uint16_t bridge_port = 0;
    std::string api_key;
    std::string bridge_host;
    std::int64_t magic = 0;
    Calendar calendar;
    Provider provider;
    bool ai_enabled = false;
    std::vector<std::string> symbols;
    std::map<std::string, bool> tools;
    std::optional<bool> economy;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> speeds;
    std::vector<Alert> alerts;
    std::vector<std::uint8_t> days;
    std::int32_t offset = 0;
    double risk = 0.0;
    friend bool operator==(const Doc&, const Doc&) = default;
};

Doc default_doc() {
    Doc doc;
    doc.bridge_port = 80;
    doc.bridge_host = "bridge.local";
    doc.magic = 20261104;
    doc.calendar = {false, "https://cal", 30};  // differs from the section's own default
    doc.provider = CliProvider{};
    doc.risk = 1.0;
    return doc;
}

}  // namespace vostrel::json_test

namespace vostrel::json {

using namespace vostrel::json_test;

template <>
struct Schema<Calendar> {
    static constexpr std::string_view name = "CalendarSettings";
    static Calendar defaults() { return {false, "https://cal", 10}; }
    static constexpr auto fields = std::tuple{
        field("enabled", &Calendar::enabled),
        field("url", &Calendar::url),
        field("minutes_before", &Calendar::minutes_before),
    };
};

template <>
struct Schema<Alert> {
    static constexpr std::string_view name = "Alert";
    static constexpr auto fields = std::tuple{
        required("id", &Alert::id),
        required("price", &Alert::price),
        required("created_ms", &Alert::created_ms),
    };
};

template <>
struct Schema<ApiProvider> {
    static constexpr std::string_view name = "Api";
    static constexpr auto fields = std::tuple{
        field("model", &ApiProvider::model),
        field("effort", &ApiProvider::effort),
    };
};

template <>
struct Schema<CliProvider> {
    static constexpr std::string_view name = "Cli";
    static constexpr auto fields = std::tuple{
        field("model", &CliProvider::model),
        field("effort", &CliProvider::effort),
        field("path", &CliProvider::path),
    };
};

template <>
struct TaggedSchema<Provider> {
    static constexpr std::string_view name = "Provider";
    static constexpr std::string_view tag_key = "kind";
    static constexpr auto variants = std::tuple{
        variant<ApiProvider>("api"),
        variant<CliProvider>("cli"),
    };
};

template <>
struct Schema<Doc> {
    static constexpr std::string_view name = "Doc";
    static Doc defaults() { return default_doc(); }
    static constexpr auto fields = std::tuple{
        field("bridge_port", &Doc::bridge_port),
        field("api_key", &Doc::api_key).not_written(),
        field("bridge_host", &Doc::bridge_host),
        field("magic", &Doc::magic),
        field("calendar", &Doc::calendar),
        field("provider", &Doc::provider),
        field("ai_enabled", &Doc::ai_enabled),
        field("symbols", &Doc::symbols),
        field("tools", &Doc::tools),
        field("economy", &Doc::economy),
        field("speeds", &Doc::speeds),
        field("alerts", &Doc::alerts).omitted_when_empty(),
        field("days", &Doc::days),
        field("offset", &Doc::offset),
        field("risk", &Doc::risk),
    };
};

}  // namespace vostrel::json

namespace vostrel::json_test {

void PrintTo(const Doc& doc, std::ostream* out) {
    *out << json::write_text(doc, json::Style::compact) << " with api_key \"" << doc.api_key << '"';
}

}  // namespace vostrel::json_test

namespace vostrel::json {
namespace {

Doc with(auto change) {
    Doc doc = default_doc();
    change(doc);
    return doc;
}

// A read of the same input on both paths. The value path sees the text's
// tree, so it never meets a repeated key and has no positions.
struct Row {
    std::string text;
    std::string text_failure;  // empty: the read succeeds with `expected`
    std::optional<std::string> tree_failure = std::nullopt;  // nullopt: the text's message
    std::optional<Doc> expected = std::nullopt;
};

std::string without_position(const std::string& sentence) {
    return sentence.substr(0, sentence.find(" at line "));
}

void check(const Row& row) {
    SCOPED_TRACE(row.text);
    const auto from_text = read_text<Doc>(row.text);
    if (row.text_failure.empty()) {
        ASSERT_TRUE(from_text.has_value()) << from_text.error().message;
        if (row.expected) {
            EXPECT_EQ(*from_text, *row.expected);
        }
    } else {
        ASSERT_FALSE(from_text.has_value());
        EXPECT_EQ(from_text.error().message, row.text_failure);
    }

    const auto tree = parse_json(row.text);
    ASSERT_TRUE(tree.has_value()) << tree.error().message;
    const auto from_tree = read_tree<Doc>(*tree);
    const std::string tree_failure = row.tree_failure.value_or(without_position(row.text_failure));
    if (tree_failure.empty()) {
        ASSERT_TRUE(from_tree.has_value()) << from_tree.error().message;
        if (row.expected && row.text_failure.empty()) {
            EXPECT_EQ(*from_tree, *row.expected);
        }
    } else {
        ASSERT_FALSE(from_tree.has_value());
        EXPECT_EQ(from_tree.error().message, tree_failure);
    }
}

TEST(JsonSchema, ObjectsAreReadByKeyWithDefaultsForWhatIsMissing) {
    const std::vector<Row> rows = {
        {.text = "{}", .text_failure = "", .expected = default_doc()},
        {.text = " [ ] \n", .text_failure = "", .expected = default_doc()},
        {.text = R"({"bridge_port": 8080, "foo": {"x": [1, {"y": null}]}, "foo": 2})",
         .text_failure = "",
         .expected = with([](Doc& d) { d.bridge_port = 8080; })},
        {.text = R"({"Bridge_Port": 1})", .text_failure = "", .expected = default_doc()},
        {.text = R"({"bridge\u005fport": 8080})", .text_failure = "",
         .expected = with([](Doc& d) { d.bridge_port = 8080; })},
        {.text = R"({"bridge_port": 0, "magic": -5, "api_key": ""})", .text_failure = "",
         .expected = with([](Doc& d) { d.bridge_port = 0; d.magic = -5; })},
        {.text = R"({"bridge_port": 65535, "risk": 2, "economy": null, "days": [0, 255]})",
         .text_failure = "",
         .expected = with([](Doc& d) { d.bridge_port = 65535; d.risk = 2.0; d.days = {0, 255}; })},
        // A present section takes its own defaults, a missing one the document's.
        {.text = R"({"calendar": {}})", .text_failure = "",
         .expected = with([](Doc& d) { d.calendar.minutes_before = 10; })},
        {.text = R"([8080, "key", "host"])", .text_failure = "",
         .expected = with([](Doc& d) { d.bridge_port = 8080; d.api_key = "key"; d.bridge_host = "host"; })},
        {.text = R"({"tools": {"b": true, "a": false, "b": false}, "economy": true})", .text_failure = "",
         .expected = with([](Doc& d) { d.tools = {{"a", false}, {"b", false}}; d.economy = true; })},
        {.text = R"({"provider": ["api", "m"]})", .text_failure = "",
         .expected = with([](Doc& d) { d.provider = ApiProvider{"m", ""}; })},
        {.text = R"({"provider": {"path": "/p", "kind": "cli"}})", .text_failure = "",
         .expected = with([](Doc& d) { d.provider = CliProvider{"", "", "/p"}; })},
    };
    for (const auto& row : rows) check(row);
}

TEST(JsonSchema, WrongKindsAndRangesFailWithTheirPlace) {
    const std::vector<Row> rows = {
        {"null", "invalid type: null, expected struct Doc at line 1 column 4"},
        {"\"x\"", "invalid type: string \"x\", expected struct Doc at line 1 column 3"},
        {"5", "invalid type: integer `5`, expected struct Doc at line 1 column 1"},
        {"true", "invalid type: boolean `true`, expected struct Doc at line 1 column 4"},
        {R"({"calendar": null})",
         "invalid type: null, expected struct CalendarSettings at line 1 column 17"},
        {R"({"bridge_port": 65536})", "invalid value: integer `65536`, expected u16 at line 1 column 21"},
        {R"({"bridge_port": -1})", "invalid value: integer `-1`, expected u16 at line 1 column 18"},
        {R"({"bridge_port": 80.0})",
         "invalid type: floating point `80.0`, expected u16 at line 1 column 20"},
        {R"({"bridge_port": "80"})", "invalid type: string \"80\", expected u16 at line 1 column 20"},
        {R"({"magic": 1e3})", "invalid type: floating point `1000.0`, expected i64 at line 1 column 13"},
        {R"({"magic": 9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 29"},
        {R"({"api_key": null})", "invalid type: null, expected a string at line 1 column 16"},
        {R"({"ai_enabled": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 16"},
        {R"({"ai_enabled": "true"})",
         "invalid type: string \"true\", expected a boolean at line 1 column 21"},
        {R"({"calendar": {"minutes_before": -1}})",
         "invalid value: integer `-1`, expected u32 at line 1 column 34"},
        {R"({"tools": {"b": true, "a": 1}})",
         "invalid type: integer `1`, expected a boolean at line 1 column 28"},
        {R"({"tools": []})", "invalid type: sequence, expected a map at line 1 column 10"},
        {R"({"symbols": {}})", "invalid type: map, expected a sequence at line 1 column 12"},
        {R"({"economy": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 13"},
        {R"({"days": [255, 256]})", "invalid value: integer `256`, expected u8 at line 1 column 18"},
        {R"({"offset": -2147483649})",
         "invalid value: integer `-2147483649`, expected i32 at line 1 column 22"},
        {R"({"risk": "2"})", "invalid type: string \"2\", expected f64 at line 1 column 12"},
        {R"({"risk": "q\"\t\u0007\u00e9\u0301"})",
         "invalid type: string \"q\\\"\\t\\u{7}\u00e9\\u{301}\", expected f64 at line 1 column 34"},
        // Several wrong values: the text path meets them in file order, the
        // tree path in key order.
        {R"({"bridge_port": "80", "ai_enabled": "x"})",
         "invalid type: string \"80\", expected u16 at line 1 column 20",
         "invalid type: string \"x\", expected a boolean"},
    };
    for (const auto& row : rows) check(row);
}

TEST(JsonSchema, RecordFailuresArePlacedAfterTheRecord) {
    const std::vector<Row> rows = {
        {R"({"bridge_port": 1, "bridge_port": 1})",
         "duplicate field `bridge_port` at line 1 column 32", ""},
        {R"({"alerts": [{"id": "a", "price": 1}]})",
         "missing field `created_ms` at line 1 column 35"},
        {R"({"alerts": [["a", 1.5]]})",
         "invalid length 2, expected struct Alert with 3 elements at line 1 column 22"},
        {R"({"speeds": [[1, 2], [3]]})",
         "invalid length 1, expected a tuple of size 2 at line 1 column 23"},
        {R"({"speeds": [[1, 2, 3]]})", "trailing characters at line 1 column 20",
         "invalid length 3, expected fewer elements in array"},
        {R"([80,"","h",1,{},{"kind":"api"},false,[],{},null,[],[],[],0,0.5,1])",
         "trailing characters at line 1 column 64",
         "invalid length 16, expected fewer elements in array"},
    };
    for (const auto& row : rows) check(row);
}

TEST(JsonSchema, TaggedVariantsNeedAKnownTag) {
    const std::vector<Row> rows = {
        {R"({"provider": null})",
         "invalid type: null, expected internally tagged enum Provider at line 1 column 17"},
        {R"({"provider": {}})", "missing field `kind` at line 1 column 15"},
        {R"({"provider": []})", "missing field `kind` at line 1 column 15"},
        {R"({"provider": {"kind": "gpt"}})",
         "unknown variant `gpt`, expected `api` or `cli` at line 1 column 27"},
        {R"({"provider": {"kind": 5}})",
         "invalid type: integer `5`, expected variant identifier at line 1 column 23"},
        {R"({"provider": {"kind": "api", "kind": "cli"}})",
         "duplicate field `kind` at line 1 column 35", ""},
        // Failures inside the alternative are placed after the enclosing record.
        {R"({"provider": {"model": 5, "kind": "api"}})",
         "invalid type: integer `5`, expected a string at line 1 column 41"},
        {R"({"provider": ["cli", "m", "e", "p", "x"]})",
         "invalid length 4, expected 3 elements in sequence at line 1 column 41"},
        {R"({"provider": {"kind": "api", "model": "a", "model": "b"}})",
         "duplicate field `model` at line 1 column 57", ""},
    };
    for (const auto& row : rows) check(row);
}

TEST(JsonSchema, MalformedTextInsideASkippedValueFails) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {R"({"foo": [1,]})", "trailing comma at line 1 column 12"},
        {R"({"foo": {"a" 1}})", "expected `:` at line 1 column 14"},
        {R"({"foo": tru})", "expected ident at line 1 column 12"},
        {R"({"bridge_port": 1} x)", "trailing characters at line 1 column 20"},
        {"{\"foo\": " + std::string(127, '[') + std::string(127, ']') + "}",
         "recursion limit exceeded at line 1 column 135"},
    };
    for (const auto& [text, failure] : rows) {
        const auto read = read_text<Doc>(text);
        ASSERT_FALSE(read.has_value()) << text;
        EXPECT_EQ(read.error().message, failure);
    }
}

Doc filled_doc() {
    return with([](Doc& d) {
        d.api_key = "secret";
        d.bridge_host = "h\"1\n";
        d.provider = ApiProvider{"m", ""};
        d.symbols = {"EURUSD", "GBPUSD"};
        d.tools = {{"b", true}, {"a", false}};
        d.economy = false;
        d.speeds = {{2, 3}};
        d.alerts = {Alert{"x", 1.25, -7}};
        d.days = {1};
        d.offset = -300;
        d.risk = 0.000001;
    });
}

TEST(JsonSchema, PrettyTextFollowsDeclarationOrderAndLeavesOutWhatIsNotWritten) {
    EXPECT_EQ(write_text(default_doc(), Style::pretty),
              "{\n"
              "  \"bridge_port\": 80,\n"
              "  \"bridge_host\": \"bridge.local\",\n"
              "  \"magic\": 20261104,\n"
              "  \"calendar\": {\n"
              "    \"enabled\": false,\n"
              "    \"url\": \"https://cal\",\n"
              "    \"minutes_before\": 30\n"
              "  },\n"
              "  \"provider\": {\n"
              "    \"kind\": \"cli\",\n"
              "    \"model\": \"\",\n"
              "    \"effort\": \"\",\n"
              "    \"path\": \"\"\n"
              "  },\n"
              "  \"ai_enabled\": false,\n"
              "  \"symbols\": [],\n"
              "  \"tools\": {},\n"
              "  \"economy\": null,\n"
              "  \"speeds\": [],\n"
              "  \"days\": [],\n"
              "  \"offset\": 0,\n"
              "  \"risk\": 1.0\n"
              "}");
    EXPECT_EQ(write_text(filled_doc(), Style::compact),
              R"({"bridge_port":80,"bridge_host":"h\"1\n","magic":20261104,)"
              R"("calendar":{"enabled":false,"url":"https://cal","minutes_before":30},)"
              R"("provider":{"kind":"api","model":"m","effort":""},"ai_enabled":false,)"
              R"("symbols":["EURUSD","GBPUSD"],"tools":{"a":false,"b":true},"economy":false,)"
              R"("speeds":[[2,3]],"alerts":[{"id":"x","price":1.25,"created_ms":-7}],)"
              R"("days":[1],"offset":-300,"risk":1e-6})");
}

TEST(JsonSchema, WrittenFormsReadBackOnBothPathsAndMatchTheTree) {
    Doc expected = filled_doc();
    expected.api_key.clear();  // never written, so read back as missing
    for (Style style : {Style::pretty, Style::compact}) {
        const std::string text = write_text(filled_doc(), style);
        EXPECT_EQ(write_tree(to_tree(filled_doc()), style), text);
        const auto from_text = read_text<Doc>(text);
        ASSERT_TRUE(from_text.has_value()) << from_text.error().message;
        EXPECT_EQ(*from_text, expected);
        const auto from_tree = read_tree<Doc>(*parse_json(text));
        ASSERT_TRUE(from_tree.has_value()) << from_tree.error().message;
        EXPECT_EQ(*from_tree, expected);
    }
}

}  // namespace
}  // namespace vostrel::json
