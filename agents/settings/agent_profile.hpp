#pragma once
// The stored settings of one AI role: whether it works, its display name and
// description, its own and its backup model, its skills, tool switches,
// numeric limits, the trader's extra instructions and its economy switch.
// A profile read from the file has role-neutral defaults; the role's own
// defaults are filled in afterwards by build_agent_profiles.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "agents/settings/agent_skill.hpp"
#include "agents/settings/provider_config.hpp"
#include "core/json_schema.hpp"
#include "core/result.hpp"

namespace vostrel::settings {

struct AgentConfig {
    bool enabled = true;
    std::string name;
    std::string description;
    std::optional<ProviderConfig> provider;  // none: the document's provider section
    std::vector<Skill> skills;
    std::map<std::string, bool> tools;
    std::map<std::string, std::uint32_t> limits;
    std::string instructions;
    std::optional<bool> economy;  // none: the role's own choice
    std::optional<ProviderConfig> fallback_provider;
    friend bool operator==(const AgentConfig&, const AgentConfig&) = default;
};

// What the agents page stores for a profile it sends: the name trimmed and
// cut to 40 characters (an empty one refused with "give the agent a name"),
// every skill's name trimmed and cut to 60 and its text trimmed and cut to
// 2000, skills left with neither name nor text dropped, and the instructions
// cut to 4000 characters untrimmed. Characters are code points. The role's
// own and backup model pass the provider page's check (a program path must be
// an existing executable named by its absolute path).
Result<AgentConfig> prepare_agent_profile(AgentConfig profile);

// The profile's extra instructions for its model: a line "- <trimmed text>"
// for every enabled skill with words that is not left out by id, then the
// trader's own instructions under "Additional instructions from the
// trader:", joined with line breaks. Empty when there is nothing to add.
std::string append_trader_instructions(const AgentConfig& profile,
                                       std::span<const std::string_view> leave_out = {});

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::AgentConfig> {
    using A = settings::AgentConfig;
    static constexpr std::string_view name = "AgentConfig";
    static constexpr auto fields = std::tuple{
        field("enabled", &A::enabled),
        field("name", &A::name),
        field("description", &A::description),
        field("provider", &A::provider),
        field("skills", &A::skills),
        field("tools", &A::tools),
        field("limits", &A::limits),
        field("instructions", &A::instructions),
        field("economy", &A::economy),
        field("fallback_provider", &A::fallback_provider),
    };
};

}  // namespace vostrel::json
