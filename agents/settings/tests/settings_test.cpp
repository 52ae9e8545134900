// The whole document read from text and from a value tree: keys, kinds,
// ranges, positions and the default document.

#include "agents/settings/settings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "agents/settings/settings_save.hpp"
#include "core/json_reader.hpp"

namespace vostrel::settings {

void PrintTo(const Settings& settings, std::ostream* out) { *out << settings_text(settings); }

namespace {

Settings with(const std::function<void(Settings&)>& change) {
    Settings settings = default_settings();
    change(settings);
    return settings;
}

std::string without_position(const std::string& sentence) { return sentence.substr(0, sentence.find(" at line ")); }

TEST(DefaultSettings, HoldsTheDocumentDefaultsAndFreshCopies) {
    Settings first = default_settings();
    EXPECT_EQ(first.bridge_port, 80);
    EXPECT_EQ(first.api_key, "");
    EXPECT_EQ(first.bridge_host, default_bridge_host);
    EXPECT_EQ(first.magic, 20261104);
    EXPECT_FALSE(first.limits.trading_halted);
    EXPECT_EQ(first.provider, ProviderConfig(ClaudeCli{}));
    EXPECT_FALSE(first.ai_enabled);
    EXPECT_EQ(first.indicators.agent_set, default_agent_indicators());
    EXPECT_EQ(first.indicators.agent_set.size(), 21u);
    EXPECT_EQ(first.terms_accepted_at_ms, 0);

    first.indicators.agent_set.clear();
    EXPECT_EQ(default_settings(), with([](Settings&) {}));
    EXPECT_NE(first, default_settings());
    EXPECT_EQ(default_settings().indicators.agent_set, default_agent_indicators());
}

TEST(SettingsField, MatchesTheTwentyOneKeysExactly) {
    const std::vector<std::pair<std::string, std::optional<std::size_t>>> rows = {
        {"bridge_port", 0}, {"api_key", 1}, {"magic", 4}, {"limits", 5}, {"provider", 6},
        {"calendar", 15}, {"terms_accepted_at_ms", 17}, {"notify", 20},
        {"Bridge_Port", std::nullopt}, {"bridge_port ", std::nullopt}, {"", std::nullopt}, {"foo", std::nullopt},
    };
    for (const auto& [key, position] : rows) EXPECT_EQ(settings_field(key), position) << key;
}

// One text read on both paths. The tree path meets no repeated key and
// reports no position; where it differs otherwise, tree_failure says how.
struct Row {
    std::string text;
    std::string failure;  // empty: the read gives `expected`
    std::optional<Settings> expected = std::nullopt;
    std::optional<std::string> tree_failure = std::nullopt;
};

void check(const Row& row) {
    SCOPED_TRACE(row.text);
    const auto from_text = settings_from_text(row.text);
    if (row.failure.empty()) {
        ASSERT_TRUE(from_text.has_value()) << from_text.error().message;
        if (row.expected) {
            EXPECT_EQ(*from_text, *row.expected);
        }
    } else {
        ASSERT_FALSE(from_text.has_value());
        EXPECT_EQ(from_text.error().message, row.failure);
    }
    const auto tree = json::parse_json(row.text);
    if (!tree) return;  // a text failure only
    const auto from_tree = settings_from_value(*tree);
    const std::string tree_failure = row.tree_failure.value_or(without_position(row.failure));
    if (tree_failure.empty()) {
        ASSERT_TRUE(from_tree.has_value()) << from_tree.error().message;
        if (row.expected) {
            EXPECT_EQ(*from_tree, *row.expected);
        }
    } else {
        ASSERT_FALSE(from_tree.has_value());
        EXPECT_EQ(from_tree.error().message, tree_failure);
    }
}

TEST(SettingsFromText, ReadsByKeyOrPositionWithDefaultsForTheRest) {
    const Settings port_8080 = with([](Settings& s) { s.bridge_port = 8080; });
    const std::vector<Row> rows = {
        {"{}", "", default_settings()},
        {" [ ]\n", "", default_settings()},
        {R"([8080, "key", "host"])", "",
         with([](Settings& s) { s.bridge_port = 8080; s.api_key = "key"; s.bridge_host = "host"; })},
        {R"({"bridge_port": 8080, "foo": {"list": [1, {"x": null}]}, "foo": 1})", "", port_8080},
        {R"({"Bridge_Port": 8080})", "", default_settings()},
        {R"({"bridge\u005fport": 8080})", "", port_8080},
        {R"({"bridge_port": 0, "magic": -5, "api_key": ""})", "",
         with([](Settings& s) { s.bridge_port = 0; s.magic = -5; })},
        {R"({"bridge_port": 65535})", "", with([](Settings& s) { s.bridge_port = 65535; })},
        {R"({"calendar": {}, "brief": {}})", "",
         with([](Settings& s) {
             s.calendar = json::read_text<CalendarSettings>("{}").value();
             s.brief = json::read_text<BriefSettings>("{}").value();
         })},
        {"{\"bridge_port\": 8080}  \r\n\t", "", port_8080},
    };
    for (const auto& row : rows) check(row);
}

TEST(SettingsFromText, RefusesWrongKindsAndRangesWithTheirPlace) {
    const std::vector<Row> rows = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {" \n ", "EOF while parsing a value at line 2 column 1"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"null", "invalid type: null, expected struct Settings at line 1 column 4"},
        {"\"x\"", "invalid type: string \"x\", expected struct Settings at line 1 column 3"},
        {"true", "invalid type: boolean `true`, expected struct Settings at line 1 column 4"},
        {"12", "invalid type: integer `12`, expected struct Settings at line 1 column 2"},
        {R"({"bridge_port": 65536})", "invalid value: integer `65536`, expected u16 at line 1 column 21"},
        {R"({"bridge_port": -1})", "invalid value: integer `-1`, expected u16 at line 1 column 18"},
        {R"({"bridge_port": 80.0})", "invalid type: floating point `80.0`, expected u16 at line 1 column 20"},
        {R"({"bridge_port": "80"})", "invalid type: string \"80\", expected u16 at line 1 column 20"},
        {R"({"magic": 1e3})", "invalid type: floating point `1000.0`, expected i64 at line 1 column 13"},
        {R"({"magic": 9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 29"},
        {R"({"terms_accepted_at_ms": 1.5})",
         "invalid type: floating point `1.5`, expected i64 at line 1 column 28"},
        {R"({"api_key": null})", "invalid type: null, expected a string at line 1 column 16"},
        {R"({"vostrel_account": 5})", "invalid type: integer `5`, expected a string at line 1 column 21"},
        {R"({"ai_enabled": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 16"},
        {R"({"ai_enabled": "true"})", "invalid type: string \"true\", expected a boolean at line 1 column 21"},
        {R"({"calendar": null})", "invalid type: null, expected struct CalendarSettings at line 1 column 17"},
        {R"({"brief": false})", "invalid type: boolean `false`, expected struct BriefSettings at line 1 column 15"},
        {R"({"limits": 3})", "invalid type: integer `3`, expected struct RiskLimits at line 1 column 12"},
        {R"({"bridge_port": 1, "bridge_port": 1})", "duplicate field `bridge_port` at line 1 column 32", {},
         ""},
        {"{} {}", "trailing characters at line 1 column 4"},
        {"{}x", "trailing characters at line 1 column 3"},
        {R"({"bridge_port": 1,})", "trailing comma at line 1 column 19"},
        {R"({"foo": [1, 2)", "EOF while parsing a list at line 1 column 13"},
        // Several wrong values: the text meets the first in the file, the tree the first by key.
        {R"({"bridge_port": "x", "ai_enabled": "y"})", "invalid type: string \"x\", expected u16 at line 1 column 19",
         {}, "invalid type: string \"y\", expected a boolean"},
        // A wrong kind deep inside one section fails the whole document.
        {R"({"mobile": {"price_alerts": [{"id": "a", "symbol": "X", "above": true, "price": 1}]}})",
         "missing field `created_ms` at line 1 column 82"},
        {R"({"companion": {"skills": {"modes": {"x": 1}}}})",
         "invalid type: integer `1`, expected a string at line 1 column 42"},
    };
    for (const auto& row : rows) check(row);
}

TEST(SettingsFromText, ArrayFormStopsAfterTheLastMember) {
    // All 21 members by position, then one more.
    const std::string members =
        R"(80, "", "h", "", 1, {}, {"kind": "claude_cli"}, false, {}, {}, {}, {}, {}, {}, {}, {}, "", 0, {}, {}, {})";
    ASSERT_TRUE(settings_from_text("[" + members + "]").has_value());
    const std::string text = "[" + members + ", 5]";
    check({text, "trailing characters at line 1 column " + std::to_string(text.size() - 1), {},
           "invalid length 22, expected fewer elements in array"});
    check({R"([1, "k",])", "trailing comma at line 1 column 9"});
}

}  // namespace
}  // namespace vostrel::settings
