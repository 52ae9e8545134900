#include "agents/settings/app_prefs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agents/settings/tests/section_read_check.hpp"
#include "core/json_schema.hpp"

namespace vostrel::settings {

void PrintTo(const AppPrefs& prefs, std::ostream* out) { *out << json::write_text(prefs, json::Style::compact); }

namespace {

using testing::expect_round_trip;
using testing::read_both;
using testing::without_position;

TEST(AppPrefsRead, DefaultsArrayFormAndWidths) {
    AppPrefs two;
    two.run_in_background = false;
    two.launch_at_login = true;
    AppPrefs large;
    large.watchdog_lead_failures = 50;
    large.watchdog_mt_offline_minutes = 0;
    struct Row {
        std::string text;
        AppPrefs expected;
    };
    const std::vector<Row> rows = {
        {"{}", AppPrefs{}},
        {"[]", AppPrefs{}},
        {"[false, true]", two},
        {R"({"watchdog_lead_failures": 50, "watchdog_mt_offline_minutes": 0, "other": [null]})", large},
    };
    for (const auto& row : rows) {
        const auto read = read_both<AppPrefs>(row.text);
        ASSERT_TRUE(read.has_value()) << row.text << ": " << read.error().message;
        EXPECT_EQ(*read, row.expected) << row.text;
    }

    struct Refusal {
        std::string text;
        std::string sentence;
        bool text_only = false;
    };
    const std::vector<Refusal> refusals = {
        {"true", "invalid type: boolean `true`, expected struct AppPrefs"},
        {R"({"watchdog_mt_offline_minutes": -1})", "invalid value: integer `-1`, expected u32"},
        {R"({"watchdog_mt_offline_minutes": 15.0})", "invalid type: floating point `15.0`, expected u32"},
        {R"({"watchdog": null})", "invalid type: null, expected a boolean"},
        {R"({"paper_book": true, "paper_book": true})", "duplicate field `paper_book`", true},
        {"[true, false, true, false, true, true, true, true, true, 3, 3, 15, true, true]", "trailing characters"},
    };
    for (const auto& row : refusals) {
        const auto read = read_both<AppPrefs>(row.text, row.text_only);
        ASSERT_FALSE(read.has_value()) << row.text;
        EXPECT_EQ(without_position(read.error().message), row.sentence) << row.text;
    }
}

TEST(AppPrefsWrite, EveryKeyInOrderWithTheDocumentedDefaults) {
    EXPECT_EQ(json::write_text(AppPrefs{}, json::Style::pretty),
              "{\n"
              "  \"run_in_background\": true,\n"
              "  \"launch_at_login\": false,\n"
              "  \"start_hidden\": true,\n"
              "  \"background_notice_shown\": false,\n"
              "  \"trade_alerts\": true,\n"
              "  \"market_flows\": true,\n"
              "  \"paper_book\": true,\n"
              "  \"journal_notes_in_review\": true,\n"
              "  \"watchdog\": true,\n"
              "  \"watchdog_no_eval_hours\": 3,\n"
              "  \"watchdog_lead_failures\": 3,\n"
              "  \"watchdog_mt_offline_minutes\": 15,\n"
              "  \"watchdog_daily_summary\": true\n"
              "}");
    AppPrefs edited;
    edited.background_notice_shown = true;
    edited.watchdog_lead_failures = 50;
    edited.watchdog_no_eval_hours = 4294967295u;
    expect_round_trip(edited);
}

TEST(AppPrefsSave, WatchdogBoundsAndTheOneTimeNotice) {
    struct Row {
        std::uint32_t hours;
        std::uint32_t failures;
        std::uint32_t minutes;
        bool accepted;
    };
    const std::vector<Row> rows = {
        {0, 0, 0, true},      {72, 20, 1440, true},  {73, 20, 1440, false},
        {72, 21, 1440, false}, {72, 20, 1441, false}, {3, 50, 15, false},
    };
    for (const auto& row : rows) {
        AppPrefs prefs;
        prefs.watchdog_no_eval_hours = row.hours;
        prefs.watchdog_lead_failures = row.failures;
        prefs.watchdog_mt_offline_minutes = row.minutes;
        const auto checked = validate_app_prefs(prefs);
        EXPECT_EQ(checked.has_value(), row.accepted) << row.hours << "/" << row.failures << "/" << row.minutes;
        if (!checked) {
            EXPECT_EQ(checked.error().message, "the watchdog waits 0-72 hours, 0-20 failures and 0-1440 minutes");
        }
    }

    AppPrefs stored;
    stored.background_notice_shown = true;
    AppPrefs received;
    received.paper_book = false;
    const AppPrefs kept = app_prefs_to_store(stored, received);
    EXPECT_TRUE(kept.background_notice_shown);
    EXPECT_FALSE(kept.paper_book);
    EXPECT_FALSE(app_prefs_to_store(AppPrefs{}, stored).background_notice_shown);
}

}  // namespace
}  // namespace vostrel::settings
