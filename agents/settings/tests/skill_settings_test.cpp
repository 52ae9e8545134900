#include "agents/settings/skill_settings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "agents/settings/tests/section_read_check.hpp"

namespace vostrel::settings {
namespace {

using testing::expect_round_trip;
using testing::read_both;

SkillSettings with(const std::function<void(SkillSettings&)>& change) {
    SkillSettings skills;
    change(skills);
    return skills;
}

TEST(SkillSettings, DefaultsHoldTheTwoRoutinesAndEverySwitchButAutopause) {
    const SkillSettings skills;
    EXPECT_TRUE(skills.enabled && skills.session_alerts && skills.daily_review && skills.morning_briefing &&
                skills.tilt_guard && skills.prop_guard && skills.exposure_alerts && skills.slippage_alerts &&
                skills.trade_nudges && skills.mood_checkins);
    EXPECT_FALSE(skills.prop_autopause);
    EXPECT_EQ(skills.keep_awake, "auto");
    ASSERT_EQ(skills.routines.size(), 2u);
    EXPECT_EQ(skills.routines[0].name, "Start my day");
    EXPECT_EQ(skills.routines[0].steps.size(), 4u);
    EXPECT_EQ(skills.routines[1].name, "Weekly wrap-up");
    EXPECT_EQ(skills.checklist.questions.size(), 2u);
    EXPECT_EQ(skills.focus.minimize.size(), 4u);
}

using ReadRow = testing::ReadRow<SkillSettings>;

TEST(SkillSettings, ReadsEachNestedFormAndRefusesWrongTypes) {
    const std::vector<ReadRow> rows = {
        {"{}", SkillSettings{}},
        {" [ ] ", SkillSettings{}},
        {"[false]", with([](SkillSettings& s) { s.enabled = false; })},
        {R"({"extra": {"x": [1, {"y": null}]}, "keep_awake": "always"})",
         with([](SkillSettings& s) { s.keep_awake = "always"; })},
        {R"({"modes": {"sizing": "off", "no_such_skill": "allow"}})",
         with([](SkillSettings& s) { s.modes = {{"no_such_skill", "allow"}, {"sizing", "off"}}; })},
        {R"({"modes": {"report": "off", "report": "allow"}})",
         with([](SkillSettings& s) { s.modes = {{"report", "allow"}}; })},
        {R"({"modes": {"report": 1}})", {}, "invalid type: integer `1`, expected a string"},
        {R"({"enabled": 1})", {}, "invalid type: integer `1`, expected a boolean"},
        {R"({"keep_awake": null})", {}, "invalid type: null, expected a string"},
        {R"({"modes": {}, "modes": {}})", {}, "duplicate field `modes`", true},
        {"[true,{},[],true,true,true,true,\"auto\",[],true,false,true,true,{},true,true,{},[],{},1]", {},
         "trailing characters"},
        // checklist
        {R"({"checklist": {}})", SkillSettings{}},
        {R"({"checklist": [true, 30]})",
         with([](SkillSettings& s) { s.checklist.enabled = true; s.checklist.news_minutes = 30; })},
        {R"({"checklist": {"max_risk_pct": 2, "max_same_currency": -1, "questions": []}})",
         with([](SkillSettings& s) {
             s.checklist.max_risk_pct = 2.0;
             s.checklist.max_same_currency = -1;
             s.checklist.questions.clear();
         })},
        {R"({"checklist": null})", {}, "invalid type: null, expected struct Checklist"},
        {R"({"checklist": {"news_minutes": 15.0}})", {},
         "invalid type: floating point `15.0`, expected u32"},
        {R"({"checklist": {"max_same_currency": 2147483648}})", {},
         "invalid value: integer `2147483648`, expected i32"},
        {R"({"checklist": {"questions": ["a", 1]}})", {},
         "invalid type: integer `1`, expected a string"},
        // goals
        {R"({"goals": [500]})", with([](SkillSettings& s) { s.goals.monthly_profit = 500.0; })},
        {R"({"goals": {"monthly_r": 10}})", with([](SkillSettings& s) { s.goals.monthly_r = 10.0; })},
        {R"({"goals": {"max_trades_week": 10.0}})", {},
         "invalid type: floating point `10.0`, expected u32"},
        {R"({"goals": [0, 0, 0, 0]})", {}, "trailing characters"},
        // routines
        {R"({"routines": []})", with([](SkillSettings& s) { s.routines.clear(); })},
        {R"({"routines": [{}, ["n", ["a"]], {"days": [0, 4, 7], "time": "9pm"}]})",
         with([](SkillSettings& s) {
             s.routines = {Routine{}, Routine{"n", {"a"}, {}, ""}, Routine{"", {}, {0, 4, 7}, "9pm"}};
         })},
        {R"({"routines": [{"days": [256]}]})", {}, "invalid value: integer `256`, expected u8"},
        {R"({"routines": [{"days": [-1]}]})", {}, "invalid value: integer `-1`, expected u8"},
        {R"({"routines": [{"days": [1.0]}]})", {},
         "invalid type: floating point `1.0`, expected u8"},
        {R"({"routines": ["Start my day"]})", {},
         "invalid type: string \"Start my day\", expected struct Routine"},
        {R"({"routines": null})", {}, "invalid type: null, expected a sequence"},
        // focus
        {R"({"focus": {}})", SkillSettings{}},
        {R"({"focus": [["london"]]})", with([](SkillSettings& s) { s.focus.sessions = {"london"}; })},
        {R"({"focus": {"minimize": []}})", with([](SkillSettings& s) { s.focus.minimize.clear(); })},
        {R"({"focus": {"sessions": "london"}})", {},
         "invalid type: string \"london\", expected a sequence"},
        // links and logins
        {R"({"links": [["Chart", "https://a.example"], ["Only name"], {"password": "x", "name": "n"}]})",
         with([](SkillSettings& s) {
             s.links = {{"Chart", "https://a.example"}, {"Only name", ""}, {"n", ""}};
         })},
        {R"({"links": [["a", "b", "c"]]})", {}, "trailing characters"},
        {R"({"logins": [{"name": "x", "password": "secret", "username": "me"}, {"name": "x"}]})",
         with([](SkillSettings& s) { s.logins = {{"x", "", "me"}, {"x", "", ""}}; })},
        {R"({"logins": [{"username": 5}]})", {}, "invalid type: integer `5`, expected a string"},
        {R"({"logins": [5]})", {}, "invalid type: integer `5`, expected struct Login"},
    };
    testing::expect_reads(rows);
}

TEST(SkillSettings, WritesAllNineteenKeysEveryTimeAndNoPassword) {
    SkillSettings skills;
    skills.routines.clear();
    skills.checklist.questions.clear();
    skills.logins = {{"Broker", "https://broker.example", ""}};
    EXPECT_EQ(json::write_text(skills, json::Style::compact),
              R"({"enabled":true,"modes":{},"links":[],"session_alerts":true,"daily_review":true,)"
              R"("morning_briefing":true,"tilt_guard":true,"keep_awake":"auto",)"
              R"("logins":[{"name":"Broker","url":"https://broker.example","username":""}],)"
              R"("prop_guard":true,"prop_autopause":false,"exposure_alerts":true,"slippage_alerts":true,)"
              R"("checklist":{"enabled":false,"news_minutes":15,"max_risk_pct":1.0,"trend":true,)"
              R"("max_trades_day":0,"spread_normal":true,"max_same_currency":2,"after_losses":2,)"
              R"("stop_required":true,"questions":[]},"trade_nudges":true,"mood_checkins":true,)"
              R"("goals":{"monthly_profit":0.0,"monthly_r":0.0,"max_trades_week":0},"routines":[],)"
              R"("focus":{"sessions":[],"minimize":["discord","telegram-desktop","whatsapp-for-linux","slack"]}})");
}

TEST(SkillSettings, RoundTripsUnchanged) {
    expect_round_trip(SkillSettings{});
    expect_round_trip(with([](SkillSettings& s) {
        s.enabled = false;
        s.modes = {{"zeta", "Allow"}, {"alpha", "off"}};
        s.links = {{"a", "https://a.example"}, {"a", ""}};
        s.keep_awake = "always";
        s.checklist.max_same_currency = -3;
        s.checklist.max_risk_pct = 0.25;
        s.goals = {1234.5, 10.0, 7};
        s.routines.push_back(Routine{"Night", {"Brief me"}, {0, 6, 200}, "21:30"});
        s.focus = {{"tokyo", "London"}, {}};
    }));
}

TEST(SkillSettings, ModeFollowsTheWordThenTheTier) {
    const SkillSettings skills = with([](SkillSettings& s) {
        s.modes = {{"sizing", "off"},       {"browser_login", "allow"}, {"report", "Allow"},
                   {"pc_status", "ask"},    {"price_alert", "allow"},   {"unknown", "allow"},
                   {"web_search", ""}};
    });
    struct Row {
        std::string id;
        int tier;
        bool can_allow;
        SkillMode expected;
    };
    const std::vector<Row> rows = {
        {"sizing", 0, true, SkillMode::off},         {"sessions", 0, true, SkillMode::allow},
        {"browser_login", 2, false, SkillMode::ask}, {"report", 1, true, SkillMode::ask},
        {"pc_status", 0, true, SkillMode::ask},      {"price_alert", 1, true, SkillMode::allow},
        {"screenshot", 2, true, SkillMode::ask},     {"web_search", 2, true, SkillMode::ask},
        {"Sizing", 0, true, SkillMode::allow},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(skill_mode(skills, row.id, row.tier, row.can_allow), row.expected) << row.id;
    }
    EXPECT_EQ(keep_awake_mode("on"), KeepAwake::on);
    EXPECT_EQ(keep_awake_mode("off"), KeepAwake::off);
    EXPECT_EQ(keep_awake_mode("auto"), KeepAwake::auto_mode);
    EXPECT_EQ(keep_awake_mode("always"), KeepAwake::auto_mode);
}

}  // namespace
}  // namespace vostrel::settings
