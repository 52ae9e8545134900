#include "agents/settings/companion_settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "agents/settings/tests/section_read_check.hpp"
#include "core/json_schema.hpp"

namespace vostrel::settings {

void PrintTo(const CompanionSettings& companion, std::ostream* out) {
    *out << json::write_text(companion, json::Style::compact);
}

namespace {

using testing::expect_round_trip;
using testing::read_both;
using testing::without_position;

CompanionSettings with(auto change) {
    CompanionSettings companion = companion_settings_default();
    change(companion);
    return companion;
}

// The documented defaults, spelled out apart from the code that holds them.
constexpr std::string_view documented_defaults = R"({
  "enabled": true, "show_when": "always", "character": "pip", "size": "medium",
  "talkativeness": "normal", "voice": false, "voice_name": "", "speak_replies": false,
  "topics": {"trades": true, "pnl": true, "proposals": true, "news": true, "events": true,
             "problems": true, "checkins": true, "strategy": true, "research": true, "radar": true},
  "quiet_start": "22:00", "quiet_end": "07:00", "roam": true, "antics": true, "perch": "window",
  "chat_docked": false})";

TEST(CompanionSettingsRead, MissingKeysTakeTheDefaultsAndWordsAreKeptAsWritten) {
    const auto documented = json::read_text<CompanionSettings>(documented_defaults);
    ASSERT_TRUE(documented.has_value()) << documented.error().message;
    EXPECT_EQ(*documented, companion_settings_default());

    struct Row {
        std::string text;
        CompanionSettings expected;
    };
    const std::vector<Row> rows = {
        {"{}", companion_settings_default()},
        {"[]", companion_settings_default()},
        {R"({"topics": {"news": false}})", with([](auto& c) { c.topics.news = false; })},
        {R"({"topics": [false, false]})", with([](auto& c) { c.topics.trades = c.topics.pnl = false; })},
        {R"([false, "background", "bull"])", with([](auto& c) {
             c.enabled = false;
             c.show_when = "background";
             c.character = "bull";
         })},
        {R"({"size": "huge", "character": "Bear", "quiet_start": "7pm", "quiet_end": ""})", with([](auto& c) {
             c.size = "huge";
             c.character = "Bear";
             c.quiet_start = "7pm";
             c.quiet_end = "";
         })},
        {R"({"skills": {"enabled": false}, "unknown": [1, {"a": 2}]})",
         with([](auto& c) { c.skills.enabled = false; })},
    };
    for (const auto& row : rows) {
        const auto read = read_both<CompanionSettings>(row.text);
        ASSERT_TRUE(read.has_value()) << row.text << ": " << read.error().message;
        EXPECT_EQ(*read, row.expected) << row.text;
    }

    struct Refusal {
        std::string text;
        std::string sentence;
        bool text_only = false;
    };
    const std::vector<Refusal> refusals = {
        {"null", "invalid type: null, expected struct CompanionSettings"},
        {R"({"topics": null})", "invalid type: null, expected struct Topics"},
        {R"({"topics": "all"})", "invalid type: string \"all\", expected struct Topics"},
        {R"({"skills": 5})", "invalid type: integer `5`, expected struct SkillSettings"},
        {R"({"topics": {"news": 0}})", "invalid type: integer `0`, expected a boolean"},
        {R"({"voice_name": null})", "invalid type: null, expected a string"},
        {R"({"perch": "a", "perch": "a"})", "duplicate field `perch`", true},
        {R"([true, "", "", "", "", false, "", false, [], "", "", true, true, "", {}, false, 1])",
         "trailing characters"},
    };
    for (const auto& row : refusals) {
        const auto read = read_both<CompanionSettings>(row.text, row.text_only);
        ASSERT_FALSE(read.has_value()) << row.text;
        EXPECT_EQ(without_position(read.error().message), row.sentence) << row.text;
    }
}

TEST(CompanionSettingsWrite, AllSixteenKeysAndTenTopicsEveryTime) {
    const auto tree = json::to_tree(companion_settings_default());
    std::vector<std::string> keys;
    for (const auto& [key, value] : tree.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"enabled", "show_when", "character", "size", "talkativeness",
                                              "voice", "voice_name", "speak_replies", "topics", "quiet_start",
                                              "quiet_end", "roam", "antics", "perch", "skills", "chat_docked"}));
    EXPECT_EQ(json::write_text(Topics{}, json::Style::compact),
              R"({"trades":true,"pnl":true,"proposals":true,"news":true,"events":true,)"
              R"("problems":true,"checkins":true,"strategy":true,"research":true,"radar":true})");

    expect_round_trip(companion_settings_default());
    expect_round_trip(with([](auto& c) {
        c.enabled = false;
        c.size = "huge";
        c.character = "Bear";
        c.voice_name = "Zoë \"en\"";
        c.quiet_start = "";
        c.quiet_end = "7pm";
        c.topics.radar = false;
        c.skills.keep_awake = "sometimes";
        c.skills.routines.clear();
        c.chat_docked = true;
    }));
}

TEST(CompanionQuietHours, FromStartUpToEndOverMidnight) {
    struct Row {
        std::string start;
        std::string end;
        ClockTime now;
        bool quiet;
    };
    const std::vector<Row> rows = {
        {"22:00", "07:00", {23, 30}, true},  {"22:00", "07:00", {6, 59}, true},
        {"22:00", "07:00", {7, 0}, false},   {"22:00", "07:00", {22, 0}, true},
        {"22:00", "07:00", {21, 59}, false}, {"09:00", "17:00", {12, 0}, true},
        {"09:00", "17:00", {17, 0}, false},  {"09:00", "17:00", {8, 59}, false},
        {"10:00", "10:00", {10, 0}, false},  {"", "07:00", {3, 0}, false},
        {"7pm", "07:00", {3, 0}, false},     {"22:00", "24:00", {23, 0}, false},
    };
    for (const auto& row : rows) {
        const auto companion = with([&](auto& c) {
            c.quiet_start = row.start;
            c.quiet_end = row.end;
        });
        EXPECT_EQ(companion_in_quiet_hours(companion, row.now), row.quiet)
            << row.start << "-" << row.end << " at " << row.now.hour << ":" << row.now.minute;
    }
}

TEST(CompanionTopicOn, OnlyTheMostUrgentPassSwitchesAndQuietHours) {
    struct Row {
        std::string_view case_name;
        CompanionSettings companion;
        std::string_view topic;
        int level;
        bool quiet;
        bool held;
        bool told;
    };
    const auto news_off = with([](auto& c) { c.topics.news = false; });
    const auto chatty = with([](auto& c) { c.talkativeness = "chatty"; });
    const auto important = with([](auto& c) { c.talkativeness = "important"; });
    const auto loud = with([](auto& c) { c.talkativeness = "LOUD"; });
    const auto off = with([](auto& c) { c.enabled = false; });
    const std::vector<Row> rows = {
        {"switched off companion", off, "news", 3, false, false, false},
        {"topic off", news_off, "news", 2, false, false, false},
        {"topic off, most urgent", news_off, "news", 3, true, false, true},
        {"word outside the table", news_off, "weather", 1, false, false, true},
        {"normal holds level 0", companion_settings_default(), "trades", 0, false, false, false},
        {"unknown word acts as normal", loud, "trades", 0, false, false, false},
        {"chatty tells level 0", chatty, "trades", 0, false, false, true},
        {"important holds level 1", important, "trades", 1, false, false, false},
        {"important tells level 2", important, "trades", 2, false, false, true},
        {"quiet hours hold level 2", companion_settings_default(), "trades", 2, true, false, false},
        {"caller's hold", companion_settings_default(), "trades", 3, false, true, false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(companion_topic_on(row.companion, row.topic, row.level, row.quiet, row.held), row.told)
            << row.case_name;
    }
}

TEST(CompanionSettingsToStore, KeepsDockingAndLoginsAndSkillsFromOtherWindows) {
    auto stored = companion_settings_default();
    stored.chat_docked = true;
    stored.skills.logins = {Login{"Broker", "https://broker.example", "me"}};
    auto received = with([](auto& c) {
        c.character = "bear";
        c.skills.enabled = false;
        c.skills.logins = {Login{"Evil", "https://evil.example", "x"}};
    });

    const auto from_main = companion_settings_to_store(stored, received, "main");
    EXPECT_TRUE(from_main.chat_docked);
    EXPECT_EQ(from_main.character, "bear");
    EXPECT_FALSE(from_main.skills.enabled);
    EXPECT_EQ(from_main.skills.logins, stored.skills.logins);

    const auto from_companion = companion_settings_to_store(stored, received, "companion");
    EXPECT_EQ(from_companion.character, "bear");
    EXPECT_EQ(from_companion.skills, stored.skills);
}

}  // namespace
}  // namespace vostrel::settings
