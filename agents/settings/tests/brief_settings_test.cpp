#include "agents/settings/brief_settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json_reader.hpp"

namespace vostrel::settings {
namespace {

TEST(BriefSettingsRead, MissingKeysTakeTheDefaultsAndValuesAreNotChecked) {
    BriefSettings off;
    off.enabled = false;
    BriefSettings hand_edited;
    hand_edited.time = "7.30";
    hand_edited.days = {9};
    hand_edited.symbols = {" eurusd"};
    struct Row {
        std::string text;
        BriefSettings expected;
    };
    const std::vector<Row> rows = {
        {"{}", brief_settings_default()},
        {"[]", brief_settings_default()},
        {"[false]", off},
        {R"({"symbols": [" eurusd"], "days": [9], "time": "7.30", "other": {"a": []}})", hand_edited},
    };
    for (const auto& row : rows) {
        const auto brief = json::read_text<BriefSettings>(row.text);
        ASSERT_TRUE(brief.has_value()) << row.text << ": " << brief.error().message;
        EXPECT_EQ(*brief, row.expected) << row.text;
        EXPECT_EQ(json::read_tree<BriefSettings>(*json::parse_json(row.text)), brief) << row.text;
    }
    const auto refused = json::read_text<BriefSettings>("null");
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().message.starts_with("invalid type: null, expected struct BriefSettings"));
    EXPECT_FALSE(json::read_text<BriefSettings>("[true, \"07:00\", [], [], false, 1]").has_value());
}

TEST(BriefSettingsWrite, DefaultTextAndRoundTrip) {
    const std::string text = json::write_text(brief_settings_default(), json::Style::compact);
    EXPECT_EQ(text,
              R"({"enabled":true,"time":"07:00","days":[1,2,3,4,5],)"
              R"("symbols":["EURUSD","GBPUSD","USDJPY","USDCAD","XAUUSD"],"quiet_day_light":false})");
    BriefSettings brief{false, " 6:05 ", {}, {"Ü\"\\", ""}, true};
    const std::string pretty = json::write_text(brief, json::Style::pretty);
    const auto back = json::read_text<BriefSettings>(pretty);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, brief);
    EXPECT_EQ(json::write_text(*back, json::Style::pretty), pretty);
}

TEST(BriefSettingsValidate, ChecksInOrderAndNormalisesSymbols) {
    std::vector<std::string> twenty_one;
    for (int i = 0; i < 21; ++i) twenty_one.push_back("SYM" + std::to_string(i));
    std::vector<std::string> twenty = twenty_one;
    twenty.pop_back();
    twenty.push_back(" sym0 ");  // a repeat, dropped

    struct Row {
        std::string what;
        BriefSettings given;
        std::string error;                 // empty: passes
        std::vector<std::string> symbols;  // stored when it passes
    };
    const std::vector<Row> rows = {
        {"defaults", brief_settings_default(), "", brief_settings_default().symbols},
        {"symbols normalised", {true, "07:00", {1}, {" eurusd", "EURUSD", ""}, false}, "", {"EURUSD"}},
        {"time with spaces", {true, " 7:30 ", {}, {"X"}, false}, "", {"X"}},
        {"no days pass", {true, "07:00", {}, {"X"}, false}, "", {"X"}},
        {"twenty after repeats", {true, "07:00", {7}, twenty, false}, "", {}},
        {"am/pm", {true, "7:00 am", {1}, {"X"}, false}, "time must be HH:MM", {}},
        {"time before days", {true, "25:00", {0}, {}, false}, "time must be HH:MM", {}},
        {"day 0", {true, "07:00", {0}, {"X"}, false}, "days must be 1 (Mon) to 7 (Sun)", {}},
        {"day 8", {true, "07:00", {1, 8}, {"X"}, false}, "days must be 1 (Mon) to 7 (Sun)", {}},
        {"21 symbols", {true, "07:00", {1}, twenty_one, false}, "choose 1 to 20 symbols", {}},
        {"only empty symbols", {true, "07:00", {1}, {"", "  "}, false}, "choose 1 to 20 symbols", {}},
    };
    for (const auto& row : rows) {
        const auto result = validate_brief_settings(row.given);
        if (!row.error.empty()) {
            ASSERT_FALSE(result.has_value()) << row.what;
            EXPECT_EQ(result.error().message, row.error) << row.what;
            continue;
        }
        ASSERT_TRUE(result.has_value()) << row.what << ": " << result.error().message;
        EXPECT_EQ(result->time, row.given.time) << row.what;
        if (!row.symbols.empty()) {
            EXPECT_EQ(result->symbols, row.symbols) << row.what;
        }
    }
}

}  // namespace
}  // namespace vostrel::settings
