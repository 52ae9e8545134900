#include "agents/settings/mobile_settings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "agents/settings/tests/section_read_check.hpp"

namespace vostrel::settings {
namespace {

using testing::expect_round_trip;
using testing::read_both;

MobileSettings with(const std::function<void(MobileSettings&)>& change) {
    MobileSettings mobile;
    change(mobile);
    return mobile;
}

PhonePrefs prefs_with(const std::function<void(PhonePrefs&)>& change) {
    PhonePrefs prefs;
    change(prefs);
    return prefs;
}

using ReadRow = testing::ReadRow<MobileSettings>;

TEST(MobileSettings, ReadsBothFormsAndNestedRecords) {
    const std::vector<ReadRow> rows = {
        {"{}", MobileSettings{}},
        {"[]", MobileSettings{}},
        {"[true, true]", with([](MobileSettings& m) { m.updates = m.actions = true; })},
        {R"({"pairings": ["a", "a"], "last_report_day": "not a date"})",
         with([](MobileSettings& m) { m.pairings = {"a", "a"}; m.last_report_day = "not a date"; })},
        {R"({"pairings": ["a", 5]})", {}, "invalid type: integer `5`, expected a string"},
        {R"({"pairings": null})", {}, "invalid type: null, expected a sequence"},
        {R"({"updates": "yes"})", {}, "invalid type: string \"yes\", expected a boolean"},
        {R"({"updates": true, "updates": true})", {}, "duplicate field `updates`", true},
        {"[false,false,false,false,false,false,false,false,false,[],{},\"\",[],0]", {}, "trailing characters"},
        // phone_prefs: keyed by pairing id, kept whether or not the id is paired
        {R"({"phone_prefs": {"p1": {}}})", with([](MobileSettings& m) { m.phone_prefs = {{"p1", PhonePrefs{}}}; })},
        {R"({"phone_prefs": {"p1": [false]}})",
         with([](MobileSettings& m) { m.phone_prefs = {{"p1", prefs_with([](PhonePrefs& p) { p.proposals = false; })}}; })},
        {R"({"phone_prefs": {"p1": {"quiet": true}, "p1": {"quiet": false}}})",
         with([](MobileSettings& m) { m.phone_prefs = {{"p1", PhonePrefs{}}}; })},
        {R"({"phone_prefs": {"p1": {"utc_offset_min": -90, "quiet_from": 900}}})",
         with([](MobileSettings& m) {
             m.phone_prefs = {{"p1", prefs_with([](PhonePrefs& p) { p.utc_offset_min = -90; p.quiet_from = 900; })}};
         })},
        {R"({"phone_prefs": {"p1": {"utc_offset_min": 1.5}}})", {},
         "invalid type: floating point `1.5`, expected i32"},
        {R"({"phone_prefs": {"p1": {"quiet_to": -1}}})", {}, "invalid value: integer `-1`, expected u32"},
        {R"({"phone_prefs": []})", {}, "invalid type: sequence, expected a map"},
        {R"({"phone_prefs": null})", {}, "invalid type: null, expected a map"},
        // price_alerts: every key required
        {R"({"price_alerts": [{"id": "a1", "symbol": "EURUSD", "above": true, "price": 1, "created_ms": -5}]})",
         with([](MobileSettings& m) { m.price_alerts = {{"a1", "EURUSD", true, 1.0, -5}}; })},
        {R"({"price_alerts": [["a1", "EURUSD", false, 1.25, 7]]})",
         with([](MobileSettings& m) { m.price_alerts = {{"a1", "EURUSD", false, 1.25, 7}}; })},
        {R"({"price_alerts": [{"id": "a1", "symbol": "EURUSD", "above": true, "price": 1}]})", {},
         "missing field `created_ms`"},
        {R"({"price_alerts": [["a1", "EURUSD", true, 1.1]]})", {},
         "invalid length 4, expected struct PriceAlert with 5 elements"},
        {R"({"price_alerts": [["a1", "EURUSD", true, 1.1, 1, 2]]})", {}, "trailing characters"},
        {R"({"price_alerts": null})", {}, "invalid type: null, expected a sequence"},
    };
    testing::expect_reads(rows);
}

TEST(MobileSettings, PriceAlertsAreWrittenOnlyWhenThereAreSome) {
    const std::string head =
        R"({"updates":false,"actions":false,"strategy_health":false,"research":false,"events":false,)"
        R"("practice":false,"practice_reflections":false,"trade_strategies":false,"shadows":false,)"
        R"("pairings":[],"phone_prefs":{},"last_report_day":"")";
    EXPECT_EQ(json::write_text(MobileSettings{}, json::Style::compact), head + "}");
    const MobileSettings one_alert = with([](MobileSettings& m) { m.price_alerts = {{"a", "X", true, 1.0, 2}}; });
    EXPECT_EQ(json::write_text(one_alert, json::Style::compact),
              head + R"(,"price_alerts":[{"id":"a","symbol":"X","above":true,"price":1.0,"created_ms":2}]})");
    EXPECT_FALSE(json::to_tree(MobileSettings{}).contains("price_alerts"));

    expect_round_trip(MobileSettings{});
    expect_round_trip(one_alert);
    expect_round_trip(with([](MobileSettings& m) {
        m.updates = m.shadows = true;
        m.pairings = {"z", "a", "z"};
        m.phone_prefs = {{"stray", prefs_with([](PhonePrefs& p) { p.quiet = true; p.utc_offset_min = -840; })}};
        m.last_report_day = "2025-03-01";
    }));
}

TEST(MobileSettings, PushesFollowTheKindSwitchAndQuietHours) {
    constexpr std::int64_t minute = 60'000;
    const PhonePrefs quiet_night = prefs_with([](PhonePrefs& p) { p.quiet = true; p.utc_offset_min = 60; });
    const PhonePrefs no_alerts = prefs_with([](PhonePrefs& p) { p.alerts = false; });
    const PhonePrefs equal_ends = prefs_with([](PhonePrefs& p) { p.quiet = true; p.quiet_from = p.quiet_to = 600; });
    const PhonePrefs day_quiet = prefs_with([](PhonePrefs& p) { p.quiet = true; p.quiet_from = 540; p.quiet_to = 600; p.utc_offset_min = -90; });
    struct Row {
        std::string what;
        PhonePrefs prefs;
        std::string kind;
        std::int64_t now_ms;
        bool sent;
    };
    const std::vector<Row> rows = {
        {"22:30 for the phone", quiet_night, "alert", (21 * 60 + 30) * minute, false},
        {"07:00 for the phone", quiet_night, "alert", 6 * 60 * minute, true},
        {"06:59 for the phone", quiet_night, "alert", (5 * 60 + 59) * minute, false},
        {"critical while quiet", quiet_night, "critical", (21 * 60 + 30) * minute, true},
        {"quiet switched off", PhonePrefs{}, "brief", (23 * 60) * minute, true},
        {"alert switched off", no_alerts, "alert", 12 * 60 * minute, false},
        {"unknown kind", no_alerts, "earnings", 12 * 60 * minute, true},
        {"equal ends", equal_ends, "trade", 600 * minute, true},
        {"negative offset, inside", day_quiet, "report", (11 * 60) * minute, false},  // 09:30 local
        {"negative offset, end", day_quiet, "report", (11 * 60 + 30) * minute, true},  // 10:00 local
        {"before the epoch", quiet_night, "alert", -90 * minute, false},  // 23:30 local the day before
    };
    for (const auto& row : rows) {
        EXPECT_EQ(phone_gets_push(row.prefs, row.kind, row.now_ms), row.sent) << row.what;
    }
    const MobileSettings mobile = with([&](MobileSettings& m) { m.phone_prefs = {{"p1", no_alerts}}; });
    EXPECT_EQ(phone_prefs_of(mobile, "p1"), no_alerts);
    EXPECT_EQ(phone_prefs_of(mobile, "p2"), PhonePrefs{});
}

}  // namespace
}  // namespace vostrel::settings
