#include "agents/settings/agents_config.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "core/text_unicode.hpp"

namespace vostrel::settings {
namespace {

constexpr std::array<AgentConfig AgentsConfig::*, 6> role_members{
    &AgentsConfig::lead,         &AgentsConfig::researcher, &AgentsConfig::strategist,
    &AgentsConfig::news_analyst, &AgentsConfig::deep_dive,  &AgentsConfig::reviewer,
};

constexpr TradingStyle styles[] = {
    {"conservative", "Conservative", "Capital first: only the best setups, wide berth around news."},
    {"balanced", "Balanced", "The default: selective, avoids new trades right before big news."},
    {"aggressive", "Aggressive",
     "Active trader: looks for a trade on every scan, trades news with reduced risk."},
};

bool is_blank(std::string_view text) { return text::trim(text).empty(); }

void complete_profile(AgentConfig& profile, const RoleInfo& role) {
    if (is_blank(profile.name)) profile.name = std::string(role.default_name);
    if (is_blank(profile.description)) profile.description = std::string(role.default_description);
    for (const SkillInfo& builtin : role.skills) {
        const bool stored = std::ranges::any_of(profile.skills, [&](const Skill& s) { return s.id == builtin.id; });
        if (!stored) profile.skills.push_back(builtin_skill(builtin.id, builtin.name, builtin.text));
    }
    for (const ToolInfo& tool : role.tools) profile.tools.try_emplace(std::string(tool.key), true);
    for (const LimitInfo& limit : role.limits) {
        auto entry = profile.limits.try_emplace(std::string(limit.key), limit.initial).first;
        entry->second = std::clamp(entry->second, limit.lowest, limit.highest);
    }
}

}  // namespace

AgentConfig& profile_of(AgentsConfig& config, AgentRole role) {
    return config.*role_members[static_cast<std::size_t>(role)];
}

const AgentConfig& profile_of(const AgentsConfig& config, AgentRole role) {
    return config.*role_members[static_cast<std::size_t>(role)];
}

AgentConfig agent_profiles(AgentRole role) {
    const RoleInfo& info = agent_role_info(role);
    AgentConfig profile;
    profile.name = std::string(info.default_name);
    profile.description = std::string(info.default_description);
    for (const SkillInfo& skill : info.skills) profile.skills.push_back(builtin_skill(skill.id, skill.name, skill.text));
    for (const ToolInfo& tool : info.tools) profile.tools.emplace(std::string(tool.key), true);
    for (const LimitInfo& limit : info.limits) profile.limits.emplace(std::string(limit.key), limit.initial);
    return profile;
}

AgentsConfig default_agents_config() {
    AgentsConfig config;
    for (AgentRole role : agent_roles) profile_of(config, role) = agent_profiles(role);
    return config;
}

AgentsConfig build_agent_profiles(AgentsConfig config) {
    for (AgentRole role : agent_roles) complete_profile(profile_of(config, role), agent_role_info(role));
    return config;
}

std::span<const TradingStyle> trading_styles() { return styles; }

Result<void> validate_trading_style(std::string_view word) {
    if (std::ranges::any_of(styles, [&](const TradingStyle& s) { return s.word == word; })) return {};
    return fail("unknown style " + std::string(word));
}

}  // namespace vostrel::settings
