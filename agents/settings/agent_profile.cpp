#include "agents/settings/agent_profile.hpp"

#include <algorithm>
#include <utility>

#include "core/text_unicode.hpp"
#include "core/text_utf8.hpp"

namespace vostrel::settings {
namespace {

std::string trimmed_and_cut(std::string_view text, std::size_t max_code_points) {
    return std::string(text::cut_to_code_points(text::trim(text), max_code_points));
}

bool is_blank(std::string_view text) { return text::trim(text).empty(); }

}  // namespace

Result<AgentConfig> prepare_agent_profile(AgentConfig profile) {
    profile.name = trimmed_and_cut(profile.name, 40);
    if (profile.name.empty()) return fail("give the agent a name");
    std::vector<Skill> kept;
    kept.reserve(profile.skills.size());
    for (Skill& skill : profile.skills) {
        skill.name = trimmed_and_cut(skill.name, 60);
        skill.text = trimmed_and_cut(skill.text, 2000);
        if (skill.name.empty() && skill.text.empty()) continue;
        kept.push_back(std::move(skill));
    }
    profile.skills = std::move(kept);
    profile.instructions = std::string(text::cut_to_code_points(profile.instructions, 4000));
    // A role's own model may name a program to run: the same check as the provider page.
    for (const auto* provider : {&profile.provider, &profile.fallback_provider}) {
        if (!*provider) continue;
        if (auto checked = validate_provider_config(**provider); !checked) return std::unexpected(checked.error());
    }
    return profile;
}

std::string append_trader_instructions(const AgentConfig& profile, std::span<const std::string_view> leave_out) {
    std::vector<std::string> pieces;
    for (const Skill& skill : profile.skills) {
        if (!skill.enabled || is_blank(skill.text)) continue;
        if (std::ranges::find(leave_out, std::string_view(skill.id)) != leave_out.end()) continue;
        pieces.push_back("- " + std::string(text::trim(skill.text)));
    }
    if (!is_blank(profile.instructions)) {
        pieces.push_back("Additional instructions from the trader:\n" +
                         std::string(text::trim(profile.instructions)));
    }
    std::string out;
    for (const auto& piece : pieces) {
        if (!out.empty()) out += '\n';
        out += piece;
    }
    return out;
}

}  // namespace vostrel::settings
