#pragma once
// The "agents" section: the trader's trading style and one profile for each
// of the six AI roles of the desk.

#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "agents/settings/agent_catalog.hpp"
#include "agents/settings/agent_profile.hpp"
#include "core/json_schema.hpp"
#include "core/result.hpp"

namespace vostrel::settings {

struct AgentsConfig {
    std::string style = "balanced";  // any word is kept; only "aggressive" changes the lead's wording
    AgentConfig lead;
    AgentConfig researcher;
    AgentConfig strategist;
    AgentConfig news_analyst;
    AgentConfig deep_dive;
    AgentConfig reviewer;
    friend bool operator==(const AgentsConfig&, const AgentsConfig&) = default;
};

AgentConfig& profile_of(AgentsConfig& config, AgentRole role);
const AgentConfig& profile_of(const AgentsConfig& config, AgentRole role);

// A role's profile as the catalogue starts it: enabled, default name and
// description, every built-in skill, every tool on, every limit at its
// initial value, no provider, no backup, no economy choice.
AgentConfig agent_profiles(AgentRole role);

// Style "balanced" and the six catalogue profiles; also the section of a
// document that has no "agents" key.
AgentsConfig default_agents_config();

// Completes stored profiles from the catalogue, role by role: a blank name or
// description gets the default, missing built-in skills are appended (by id),
// missing tools are added switched on, missing limits are added at their
// initial value and every catalogue limit is clamped into its bounds.
// Everything else, unknown skills, tools and limits included, stays as stored.
AgentsConfig build_agent_profiles(AgentsConfig config);

struct TradingStyle {
    std::string_view word;
    std::string_view label;
    std::string_view summary;
};

// "conservative", "balanced" and "aggressive", in this order.
std::span<const TradingStyle> trading_styles();

// "unknown style <word>" for a word that is not one of the three.
Result<void> validate_trading_style(std::string_view word);

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::AgentsConfig> {
    using A = settings::AgentsConfig;
    static constexpr std::string_view name = "AgentsConfig";
    static A defaults() { return settings::default_agents_config(); }
    static constexpr auto fields = std::tuple{
        field("style", &A::style),
        field("lead", &A::lead),
        field("researcher", &A::researcher),
        field("strategist", &A::strategist),
        field("news_analyst", &A::news_analyst),
        field("deep_dive", &A::deep_dive),
        field("reviewer", &A::reviewer),
    };
};

}  // namespace vostrel::json
