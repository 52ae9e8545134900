#include "agents/settings/agents_config.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "agents/settings/tests/section_read_check.hpp"
#include "core/json_schema.hpp"
#include "core/text_utf8.hpp"

namespace vostrel::settings {

void PrintTo(const AgentConfig& profile, std::ostream* out) {
    *out << json::write_text(profile, json::Style::compact);
}
void PrintTo(const AgentsConfig& config, std::ostream* out) {
    *out << json::write_text(config, json::Style::compact);
}

namespace {

using testing::expect_round_trip;
using testing::read_both;
using testing::without_position;

struct Refusal {
    std::string text;
    std::string sentence;
    bool text_only = false;  // a repeated key: a value tree has already kept one
};

template <class T>
void expect_refusals(const std::vector<Refusal>& rows) {
    for (const auto& row : rows) {
        const auto read = read_both<T>(row.text, row.text_only);
        ASSERT_FALSE(read.has_value()) << row.text;
        EXPECT_EQ(without_position(read.error().message), row.sentence) << row.text;
    }
}

AgentsConfig with(auto change) {
    AgentsConfig config = default_agents_config();
    change(config);
    return config;
}

TEST(AgentsConfigRead, MissingRolesTakeTheCatalogueProfilesAndPresentOnesAreReadNeutrally) {
    AgentConfig named;
    named.name = "X";
    struct Row {
        std::string text;
        AgentsConfig expected;
    };
    const std::vector<Row> rows = {
        {"{}", default_agents_config()},
        {" [ ] ", default_agents_config()},
        {R"({"style": "aggressive"})", with([](AgentsConfig& c) { c.style = "aggressive"; })},
        {R"(["conservative"])", with([](AgentsConfig& c) { c.style = "conservative"; })},
        {R"({"style": "Balanced"})", with([](AgentsConfig& c) { c.style = "Balanced"; })},
        {R"({"trader": {"a": [1]}, "lead": {}})", with([](AgentsConfig& c) { c.lead = AgentConfig{}; })},
        {R"(["", {"name": "X"}])", with([&](AgentsConfig& c) { c.style = ""; c.lead = named; })},
    };
    for (const auto& row : rows) {
        const auto read = read_both<AgentsConfig>(row.text);
        ASSERT_TRUE(read.has_value()) << row.text << ": " << read.error().message;
        EXPECT_EQ(*read, row.expected) << row.text;
    }
    expect_refusals<AgentsConfig>({
        {"null", "invalid type: null, expected struct AgentsConfig"},
        {R"("balanced")", "invalid type: string \"balanced\", expected struct AgentsConfig"},
        {R"({"style": null})", "invalid type: null, expected a string"},
        {R"({"style": 1})", "invalid type: integer `1`, expected a string"},
        {R"({"lead": null})", "invalid type: null, expected struct AgentConfig"},
        {R"({"reviewer": "x"})", "invalid type: string \"x\", expected struct AgentConfig"},
        {R"({"lead": {}, "lead": {}})", "duplicate field `lead`", true},
        {R"(["a", {}, {}, {}, {}, {}, {}, {}])", "trailing characters"},
        {R"({"lead": {"skills": [{"id": "a", "name": "b", "enabled": true}]}})", "missing field `text`"},
    });
}

TEST(AgentProfileRead, KeysAndTheirAcceptedForms) {
    AgentConfig off;
    off.enabled = false;
    off.name = "Mine";
    AgentConfig with_providers;
    with_providers.provider = CodexCli{"m", "/usr/bin/codex"};
    with_providers.economy = false;
    AgentConfig limits_and_tools;
    limits_and_tools.limits = {{"max_rounds", 4294967295u}};
    limits_and_tools.tools = {{"quotes", false}};
    struct Row {
        std::string text;
        AgentConfig expected;
        bool text_only = false;
    };
    const std::vector<Row> rows = {
        {"{}", AgentConfig{}},
        {R"({"only_here": [1, {"x": null}]})", AgentConfig{}},
        {R"([false, "Mine"])", off},
        {R"({"provider": null, "economy": null, "fallback_provider": null})", AgentConfig{}},
        {R"({"provider": ["codex_cli", "m", "/usr/bin/codex"], "economy": false})", with_providers},
        {R"({"limits": {"max_rounds": 4294967295}, "tools": {"quotes": true, "quotes": false}})",
         limits_and_tools},
    };
    for (const auto& row : rows) {
        const auto read = read_both<AgentConfig>(row.text, row.text_only);
        ASSERT_TRUE(read.has_value()) << row.text << ": " << read.error().message;
        EXPECT_EQ(*read, row.expected) << row.text;
    }
    expect_refusals<AgentConfig>({
        {"5", "invalid type: integer `5`, expected struct AgentConfig"},
        {R"({"enabled": null})", "invalid type: null, expected a boolean"},
        {R"({"skills": null})", "invalid type: null, expected a sequence"},
        {R"({"skills": {}})", "invalid type: map, expected a sequence"},
        {R"({"skills": ["x"]})", "invalid type: string \"x\", expected struct Skill"},
        {R"({"tools": []})", "invalid type: sequence, expected a map"},
        {R"({"tools": {"quotes": 1}})", "invalid type: integer `1`, expected a boolean"},
        {R"({"limits": {"max_rounds": 2.0}})", "invalid type: floating point `2.0`, expected u32"},
        {R"({"limits": {"max_rounds": -1}})", "invalid value: integer `-1`, expected u32"},
        {R"({"limits": {"max_rounds": 4294967296}})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"economy": 1})", "invalid type: integer `1`, expected a boolean"},
        {R"({"provider": {"kind": "gpt"}})",
         "unknown variant `gpt`, expected one of `anthropic_api`, `claude_cli`, `codex_cli`, `ollama`"},
        {R"({"name": "a", "name": "a"})", "duplicate field `name`", true},
        {R"([true, "", "", null, [], {}, {}, "", null, null, 1])", "trailing characters"},
    });
}

TEST(AgentSkillRead, FourKeysAreRequiredAndBuiltinDefaultsToFalse) {
    const Skill mine{"mine", "Mine", "Do it.", true, false};
    const Skill off{"a", "b", "c", false, false};
    struct Row {
        std::string text;
        Skill expected;
    };
    const std::vector<Row> rows = {
        {R"({"text": "Do it.", "enabled": true, "name": "Mine", "id": "mine"})", mine},
        {R"(["a", "b", "c", false])", off},
        {R"(["a", "b", "c", true, true])", Skill{"a", "b", "c", true, true}},
    };
    for (const auto& row : rows) {
        const auto read = read_both<Skill>(row.text);
        ASSERT_TRUE(read.has_value()) << row.text << ": " << read.error().message;
        EXPECT_EQ(*read, row.expected) << row.text;
    }
    EXPECT_EQ(json::write_text(mine, json::Style::compact),
              R"({"id":"mine","name":"Mine","text":"Do it.","enabled":true,"builtin":false})");
    expect_refusals<Skill>({
        {R"({"name": "n", "text": "t"})", "missing field `id`"},
        {R"({"id": "i", "text": "t"})", "missing field `name`"},
        {R"(["a", "b"])", "invalid length 2, expected struct Skill with 5 elements"},
        {R"(["a", "b", "c", true, false, 1])", "trailing characters"},
        {R"({"id": "i", "id": "i", "name": "n", "text": "t", "enabled": true})", "duplicate field `id`", true},
        {R"({"id": "i", "name": "n", "text": "t", "enabled": null})", "invalid type: null, expected a boolean"},
        {R"({"id": "i", "name": "n", "text": "t", "enabled": true, "builtin": null})",
         "invalid type: null, expected a boolean"},
    });
}

TEST(AgentsConfigWrite, EveryKeyIsWrittenMapsInKeyOrderAndRoundTripsUnchanged) {
    EXPECT_EQ(json::write_text(AgentConfig{}, json::Style::pretty),
              "{\n"
              "  \"enabled\": true,\n"
              "  \"name\": \"\",\n"
              "  \"description\": \"\",\n"
              "  \"provider\": null,\n"
              "  \"skills\": [],\n"
              "  \"tools\": {},\n"
              "  \"limits\": {},\n"
              "  \"instructions\": \"\",\n"
              "  \"economy\": null,\n"
              "  \"fallback_provider\": null\n"
              "}");
    const auto descending = json::read_text<AgentConfig>(R"({"tools": {"b": true, "a": false}, "limits": {"z": 1, "y": 2}})");
    ASSERT_TRUE(descending.has_value());
    EXPECT_EQ(json::write_text(*descending, json::Style::compact),
              R"({"enabled":true,"name":"","description":"","provider":null,"skills":[],)"
              R"("tools":{"a":false,"b":true},"limits":{"y":2,"z":1},"instructions":"",)"
              R"("economy":null,"fallback_provider":null})");

    const auto keys = json::to_tree(default_agents_config());
    std::vector<std::string> written;
    for (const auto& [key, value] : keys.items()) written.push_back(key);
    EXPECT_EQ(written, (std::vector<std::string>{"style", "lead", "researcher", "strategist", "news_analyst",
                                                 "deep_dive", "reviewer"}));

    expect_round_trip(default_agents_config());
    expect_round_trip(with([](AgentsConfig& c) {
        c.style = "Bäl\"anced\n";
        c.lead.provider = Ollama{"http://127.0.0.1:11434", "llama"};
        c.lead.fallback_provider = AnthropicApi{"m", "low"};
        c.lead.economy = true;
        c.lead.instructions = "  keep \\ it\t";
        c.researcher.skills = {Skill{"x", "X", "one", true, false}, Skill{"x", "X", "two", false, false}};
        c.news_analyst.limits["unknown"] = 99;
        c.deep_dive = AgentConfig{};
    }));
}

TEST(AgentProfiles, CatalogueDefaultsOfEachRole) {
    struct Row {
        AgentRole role;
        std::string_view name;
        std::size_t tools;
        std::size_t skills;
        std::map<std::string, std::uint32_t> limits;
    };
    const std::vector<Row> rows = {
        {AgentRole::lead, "Lead", 14, 9, {{"max_delegations", 2}, {"max_rounds", 3}}},
        {AgentRole::researcher, "Research analyst", 1, 8, {{"max_searches", 10}}},
        {AgentRole::strategist, "Strategist", 3, 8, {}},
        {AgentRole::news_analyst, "News analyst", 1, 1, {}},
        {AgentRole::deep_dive, "Deep-dive analyst", 3, 5, {}},
        {AgentRole::reviewer, "Weekly reviewer", 1, 2, {}},
    };
    const AgentsConfig config = default_agents_config();
    EXPECT_EQ(config.style, "balanced");
    for (const auto& row : rows) {
        const AgentConfig& profile = profile_of(config, row.role);
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(profile.enabled);
        EXPECT_EQ(profile.name, row.name);
        EXPECT_EQ(profile.description, agent_role_info(row.role).default_description);
        EXPECT_EQ(profile.tools.size(), row.tools);
        EXPECT_TRUE(std::ranges::all_of(profile.tools, [](const auto& t) { return t.second; }));
        EXPECT_EQ(profile.limits, row.limits);
        ASSERT_EQ(profile.skills.size(), row.skills);
        for (std::size_t i = 0; i < row.skills; ++i) {
            EXPECT_EQ(profile.skills[i].id, agent_role_info(row.role).skills[i].id);
            EXPECT_TRUE(profile.skills[i].enabled && profile.skills[i].builtin);
        }
        EXPECT_FALSE(profile.provider || profile.fallback_provider || profile.economy);
        EXPECT_EQ(profile.instructions, "");
    }
    EXPECT_EQ(config.strategist.tools, (std::map<std::string, bool>{{"lessons", true}, {"memory", true}, {"news_feed", true}}));
    EXPECT_EQ(build_agent_profiles(config), config);
}

TEST(AgentProfiles, BuiltinTextsKeepTheirCatalogueLengths) {
    struct Row {
        AgentRole role;
        std::string_view id;
        std::size_t length;
    };
    const std::vector<Row> rows = {
        {AgentRole::lead, "stops_from_data", 112},     {AgentRole::lead, "exposure_events", 148},
        {AgentRole::lead, "position_review", 214},     {AgentRole::lead, "delegate", 397},
        {AgentRole::lead, "plain_replies", 157},       {AgentRole::lead, "evidence", 416},
        {AgentRole::researcher, "central_banks", 197}, {AgentRole::researcher, "positioning", 136},
        {AgentRole::strategist, "top_down", 288},      {AgentRole::strategist, "calibrated", 131},
        {AgentRole::strategist, "selective_ideas", 123}, {AgentRole::strategist, "correlation", 70},
        {AgentRole::strategist, "bias_session", 145},  {AgentRole::strategist, "indicator_panel", 392},
        {AgentRole::news_analyst, "conservative", 137}, {AgentRole::deep_dive, "top_down", 217},
        {AgentRole::deep_dive, "selective_ideas", 127}, {AgentRole::deep_dive, "indicator_panel", 392},
        {AgentRole::reviewer, "evidence", 172},        {AgentRole::reviewer, "concrete_lessons", 134},
    };
    for (const auto& row : rows) {
        const auto& skills = agent_role_info(row.role).skills;
        const auto skill = std::ranges::find(skills, row.id, &SkillInfo::id);
        ASSERT_NE(skill, skills.end()) << row.id;
        EXPECT_EQ(text::count_code_points(skill->text), row.length) << role_key(row.role) << "." << row.id;
    }
}

TEST(BuildAgentProfiles, CompletesFromTheCatalogueAndKeepsWhatTheTraderStored) {
    const auto read = [](std::string_view text) {
        auto config = json::read_text<AgentsConfig>(text);
        EXPECT_TRUE(config.has_value()) << text;
        return build_agent_profiles(config.value_or(AgentsConfig{}));
    };

    EXPECT_EQ(read(R"({"lead": {}})"), default_agents_config());

    const AgentsConfig limits = read(R"({"lead": {"limits": {"max_rounds": 7, "max_delegations": 0, "mine": 99}},
                                       "researcher": {"limits": {"max_searches": 0}}})");
    EXPECT_EQ(limits.lead.limits,
              (std::map<std::string, std::uint32_t>{{"max_delegations", 0}, {"max_rounds", 3}, {"mine", 99}}));
    EXPECT_EQ(limits.researcher.limits.at("max_searches"), 1u);
    EXPECT_EQ(read(R"({"lead": {"limits": {"max_rounds": 4294967295}}})").lead.limits.at("max_rounds"), 3u);

    const AgentsConfig tools = read(R"({"lead": {"tools": {"quotes": false, "mine": false}}})");
    EXPECT_EQ(tools.lead.tools.size(), 15u);
    EXPECT_FALSE(tools.lead.tools.at("quotes"));
    EXPECT_FALSE(tools.lead.tools.at("mine"));
    EXPECT_TRUE(tools.lead.tools.at("technicals"));

    const AgentsConfig skills = read(R"({"lead": {"skills": [
        {"id": "mine", "name": "Mine", "text": "t", "enabled": true},
        {"id": "selective", "name": "S", "text": "edited", "enabled": false, "builtin": true}]}})");
    std::vector<std::string> ids;
    for (const auto& skill : skills.lead.skills) ids.push_back(skill.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"mine", "selective", "stops_from_data", "exposure_events",
                                             "protect_profits", "position_review", "honesty", "delegate",
                                             "plain_replies", "evidence"}));
    EXPECT_EQ(skills.lead.skills[1], (Skill{"selective", "S", "edited", false, true}));
    EXPECT_EQ(skills.lead.skills[2].text, agent_role_info(AgentRole::lead).skills[1].text);

    // Blank means Unicode white space only; other names are kept untrimmed.
    const AgentsConfig names = read(R"({"lead": {"name": "   "}, "researcher": {"name": "  X "},
                                      "strategist": {"name": "\u3000\t", "description": "\n"}})");
    EXPECT_EQ(names.lead.name, "Lead");
    EXPECT_EQ(names.researcher.name, "  X ");
    EXPECT_EQ(names.strategist.name, "Strategist");
    EXPECT_EQ(names.strategist.description, agent_role_info(AgentRole::strategist).default_description);

    const AgentsConfig untouched = read(R"({"style": "wild", "reviewer": {"enabled": false, "instructions": " x ",
        "economy": false, "provider": {"kind": "ollama"}, "fallback_provider": ["claude_cli"]}})");
    EXPECT_EQ(untouched.style, "wild");
    EXPECT_FALSE(untouched.reviewer.enabled);
    EXPECT_EQ(untouched.reviewer.instructions, " x ");
    EXPECT_EQ(untouched.reviewer.economy, false);
    EXPECT_EQ(untouched.reviewer.provider, ProviderConfig(Ollama{}));
    EXPECT_EQ(untouched.reviewer.fallback_provider, ProviderConfig(ClaudeCli{}));
    EXPECT_EQ(build_agent_profiles(untouched), untouched);
}

TEST(PrepareAgentProfile, TrimsCutsAndDropsEmptySkills) {
    AgentConfig sent;
    sent.name = "  " + std::string(45, 'n') + "  ";
    sent.instructions = "  " + std::string(3997, 'i') + "é!";
    sent.skills = {
        Skill{"a", "  " + std::string(61, 'a') + " ", "  text  ", true, false},
        Skill{"b", " \t", " \n ", true, true},
        Skill{"c", "", std::string(2001, 'c'), false, false},
        Skill{"d", "Name only", "", true, false},
    };
    const auto prepared = prepare_agent_profile(sent);
    ASSERT_TRUE(prepared.has_value());
    EXPECT_EQ(prepared->name, std::string(40, 'n'));
    EXPECT_EQ(prepared->instructions, "  " + std::string(3997, 'i') + "é");
    ASSERT_EQ(prepared->skills.size(), 3u);
    EXPECT_EQ(prepared->skills[0], (Skill{"a", std::string(60, 'a'), "text", true, false}));
    EXPECT_EQ(prepared->skills[1].text, std::string(2000, 'c'));
    EXPECT_EQ(prepared->skills[2].id, "d");

    AgentConfig wide;
    for (int i = 0; i < 41; ++i) wide.name += "é";
    EXPECT_EQ(text::count_code_points(prepare_agent_profile(wide)->name), 40u);

    AgentConfig with_program;
    with_program.name = "Lead";
    with_program.provider = ClaudeCli{"", "", "/bin/sh"};
    EXPECT_TRUE(prepare_agent_profile(with_program).has_value());
    with_program.fallback_provider = CodexCli{"", "codex; rm -rf ~"};
    const auto refused_program = prepare_agent_profile(with_program);
    ASSERT_FALSE(refused_program.has_value());
    EXPECT_EQ(refused_program.error().message, "the program path must be a full path starting with /");

    for (const std::string name : {"", "   ", "\u3000"}) {
        AgentConfig nameless;
        nameless.name = name;
        const auto refused = prepare_agent_profile(nameless);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message, "give the agent a name");
    }
}

TEST(AppendTraderInstructions, EnabledSkillsWithWordsThenTheTradersOwn) {
    AgentConfig profile;
    profile.skills = {
        Skill{"a", "A", "  first  ", true, true},
        Skill{"off", "Off", "never", false, false},
        Skill{"blank", "Blank", " \n\t", true, false},
        Skill{"calendar", "Calendar", "left out", true, true},
        Skill{"b", "B", "second", true, false},
    };
    const std::vector<std::string_view> leave_out{"calendar"};
    EXPECT_EQ(append_trader_instructions(profile, leave_out), "- first\n- second");
    EXPECT_EQ(append_trader_instructions(profile), "- first\n- left out\n- second");
    profile.instructions = "\n  be brief \n";
    EXPECT_EQ(append_trader_instructions(profile, leave_out),
              "- first\n- second\nAdditional instructions from the trader:\nbe brief");
    EXPECT_EQ(append_trader_instructions(AgentConfig{}), "");
}

TEST(AgentRoles, KeysAndStyleWords) {
    for (AgentRole role : agent_roles) EXPECT_EQ(role_from_key(role_key(role)), role);
    const auto unknown = role_from_key("Lead");
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().message,
              "unknown variant `Lead`, expected one of `lead`, `researcher`, `strategist`, `news_analyst`, "
              "`deep_dive`, `reviewer`");
    for (std::string_view word : {"conservative", "balanced", "aggressive"}) {
        EXPECT_TRUE(validate_trading_style(word).has_value()) << word;
    }
    const auto refused = validate_trading_style("Aggressive");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message, "unknown style Aggressive");
}

}  // namespace
}  // namespace vostrel::settings
