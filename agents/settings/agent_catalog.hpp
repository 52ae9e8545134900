#pragma once
// The fixed catalogue of the desk's six AI roles: their keys, default names
// and descriptions, the tools each may use, its numeric limits with bounds,
// and its built-in skills. Stored profiles are completed from it.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/result.hpp"

namespace vostrel::settings {

// Numbered 0 to 5 in this order, which is also the order they are written in.
enum class AgentRole : std::uint8_t { lead, researcher, strategist, news_analyst, deep_dive, reviewer };

inline constexpr std::array<AgentRole, 6> agent_roles{
    AgentRole::lead,         AgentRole::researcher, AgentRole::strategist,
    AgentRole::news_analyst, AgentRole::deep_dive,  AgentRole::reviewer,
};

struct ToolInfo {
    std::string_view key;
    std::string_view label;
    std::string_view meaning;
};

struct LimitInfo {
    std::string_view key;
    std::string_view label;
    std::string_view meaning;
    std::uint32_t lowest = 0;
    std::uint32_t highest = 0;
    std::uint32_t initial = 0;  // the value a new profile starts with
};

struct SkillInfo {
    std::string_view id;
    std::string_view name;
    std::string_view text;
};

struct RoleInfo {
    std::string_view key;  // "lead", "researcher", ...
    std::string_view default_name;
    std::string_view default_description;
    std::span<const ToolInfo> tools;    // catalogue order
    std::span<const LimitInfo> limits;  // catalogue order
    std::span<const SkillInfo> skills;  // built-in skills, catalogue order
};

const RoleInfo& agent_role_info(AgentRole role);

std::string_view role_key(AgentRole role);

// The role a key names, matched exactly; any other word fails as an unknown
// variant naming the six keys.
Result<AgentRole> role_from_key(std::string_view key);

}  // namespace vostrel::settings
