#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "agents/settings/skill_settings.hpp"

namespace vostrel::settings {
namespace {

// Stands in for the web-address check: http(s) only, with something after the scheme.
Result<std::string> fake_address_check(std::string_view address) {
    if (address.starts_with("ftp:")) return fail("only http and https addresses");
    if (!address.starts_with("https://") || address.size() == 8) {
        return fail("'" + std::string(address) + "' is not a web address");
    }
    return std::string(address);
}

struct Row {
    std::string what;
    std::function<void(SkillSettings&)> change;
    std::string failure;  // empty: the save is accepted
};

std::vector<std::string> repeat(const std::string& text, std::size_t count) {
    return std::vector<std::string>(count, text);
}

std::string times(std::string_view unit, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += unit;
    return out;
}

TEST(SkillSettingsChecks, FirstFailingRuleGivesItsSentence) {
    const std::string keep = "keep awake is auto, on or off";
    const std::string questions = "up to 12 checklist questions";
    const std::string question = "each checklist question needs words (up to 200 characters)";
    const std::string number = "a checklist number is out of range";
    const std::string goal = "a goal is out of range";
    const std::string sessions = "focus sessions are sydney, tokyo, london or newyork";
    const std::string programs = "up to 20 program file names to minimise (like discord)";
    const std::vector<Row> rows = {
        {"defaults", [](SkillSettings&) {}, ""},
        {"keep awake on", [](SkillSettings& s) { s.keep_awake = "on"; }, ""},
        {"keep awake always", [](SkillSettings& s) { s.keep_awake = "always"; }, keep},
        {"keep awake first", [](SkillSettings& s) { s.keep_awake = "On"; s.goals.monthly_r = -1; }, keep},
        // checklist
        {"12 questions", [](SkillSettings& s) { s.checklist.questions = repeat("q", 12); }, ""},
        {"13 questions", [](SkillSettings& s) { s.checklist.questions = repeat("q", 13); }, questions},
        {"blank question", [](SkillSettings& s) { s.checklist.questions = {" \t\u3000"}; }, question},
        {"200 code points, 400 bytes", [](SkillSettings& s) { s.checklist.questions = {times("é", 200)}; }, ""},
        {"201 characters", [](SkillSettings& s) { s.checklist.questions = {std::string(201, 'a')}; }, question},
        {"risk 100", [](SkillSettings& s) { s.checklist.max_risk_pct = 100.0; }, ""},
        {"risk above 100", [](SkillSettings& s) { s.checklist.max_risk_pct = 100.5; }, number},
        {"risk negative", [](SkillSettings& s) { s.checklist.max_risk_pct = -0.1; }, number},
        {"news 1441", [](SkillSettings& s) { s.checklist.news_minutes = 1441; }, number},
        {"same currency -1", [](SkillSettings& s) { s.checklist.max_same_currency = -1; }, number},
        {"unbounded counts", [](SkillSettings& s) { s.checklist.max_trades_day = 4000000000; s.checklist.after_losses = 99; }, ""},
        // goals
        {"goal edges", [](SkillSettings& s) { s.goals = {999999999.0, 999.9, 1000}; }, ""},
        {"profit 1e9", [](SkillSettings& s) { s.goals.monthly_profit = 1e9; }, goal},
        {"profit 2e9", [](SkillSettings& s) { s.goals.monthly_profit = 2e9; }, goal},
        {"r 1000", [](SkillSettings& s) { s.goals.monthly_r = 1000.0; }, goal},
        {"1001 trades", [](SkillSettings& s) { s.goals.max_trades_week = 1001; }, goal},
        // focus
        {"all four sessions", [](SkillSettings& s) { s.focus.sessions = {"sydney", "tokyo", "london", "newyork", "london"}; }, ""},
        {"capital session", [](SkillSettings& s) { s.focus.sessions = {"London"}; }, sessions},
        {"padded program", [](SkillSettings& s) { s.focus.minimize = {"  Discord  "}; }, ""},
        {"program path", [](SkillSettings& s) { s.focus.minimize = {"C:\\Apps\\discord.exe"}; }, programs},
        {"program slash", [](SkillSettings& s) { s.focus.minimize = {"/usr/bin/slack"}; }, programs},
        {"blank program", [](SkillSettings& s) { s.focus.minimize = {"  "}; }, programs},
        {"81 bytes", [](SkillSettings& s) { s.focus.minimize = {std::string(81, 'a')}; }, programs},
        {"21 programs", [](SkillSettings& s) { s.focus.minimize = repeat("a", 21); }, programs},
        {"focus before routines", [](SkillSettings& s) { s.focus.sessions = {"x"}; s.routines.clear(); s.routines.resize(21); }, sessions},
        // routines
        {"21 routines", [](SkillSettings& s) { s.routines.resize(21); }, "up to 20 routines"},
        {"unnamed", [](SkillSettings& s) { s.routines.push_back({" ", {"a"}, {}, ""}); }, "every routine needs a name (up to 40 characters)"},
        {"41-char name", [](SkillSettings& s) { s.routines.push_back({std::string(41, 'n'), {"a"}, {}, ""}); }, "every routine needs a name (up to 40 characters)"},
        {"no steps", [](SkillSettings& s) { s.routines.push_back({" Night ", {}, {}, ""}); }, "routine \"Night\": 1 to 10 steps, each with words"},
        {"11 steps", [](SkillSettings& s) { s.routines.push_back({"Night", repeat("a", 11), {}, ""}); }, "routine \"Night\": 1 to 10 steps, each with words"},
        {"blank step", [](SkillSettings& s) { s.routines.push_back({"Night", {"a", " "}, {}, ""}); }, "routine \"Night\": 1 to 10 steps, each with words"},
        {"301-char step", [](SkillSettings& s) { s.routines.push_back({"Night", {std::string(301, 's')}, {}, ""}); }, "routine \"Night\": 1 to 10 steps, each with words"},
        {"pm time", [](SkillSettings& s) { s.routines.push_back({"Night", {"a"}, {}, "9:30pm"}); }, "routine \"Night\": the time is HH:MM"},
        {"24:00", [](SkillSettings& s) { s.routines.push_back({"Night", {"a"}, {}, "24:00"}); }, "routine \"Night\": the time is HH:MM"},
        {"good time and days", [](SkillSettings& s) { s.routines.push_back({"Night", {"a"}, {0, 6}, "23:59"}); }, ""},
        {"day 7", [](SkillSettings& s) { s.routines.push_back({"Night", {"a"}, {7}, ""}); }, "routine days are 0 (Monday) to 6 (Sunday)"},
        {"same name, other case and spaces", [](SkillSettings& s) { s.routines.push_back({"  start MY day ", {"a"}, {}, ""}); }, "two routines are called \"start MY day\""},
        // links
        {"30 links", [](SkillSettings& s) { s.links.assign(30, Link{"a", "https://a.example"}); }, ""},
        {"31 links", [](SkillSettings& s) { s.links.assign(31, Link{"a", "https://a.example"}); }, "up to 30 links"},
        {"unnamed link", [](SkillSettings& s) { s.links = {{"  ", "https://a.example"}}; }, "every link needs a name"},
        {"ftp link", [](SkillSettings& s) { s.links = {{"Files", "ftp://a.example"}}; }, "only http and https addresses"},
        {"routines before links", [](SkillSettings& s) { s.links = {{"  ", ""}}; s.routines.resize(21); }, "up to 20 routines"},
    };
    for (const auto& row : rows) {
        SkillSettings skills;
        row.change(skills);
        const auto checked = validate_skill_settings(skills, fake_address_check);
        if (row.failure.empty()) {
            EXPECT_TRUE(checked.has_value()) << row.what << ": " << checked.error().message;
        } else {
            ASSERT_FALSE(checked.has_value()) << row.what;
            EXPECT_EQ(checked.error().message, row.failure) << row.what;
        }
    }
}

}  // namespace
}  // namespace vostrel::settings
