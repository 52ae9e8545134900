#include "agents/settings/skill_settings.hpp"

#include "core/text_unicode.hpp"

namespace vostrel::settings {

SkillMode skill_mode(const SkillSettings& skills, std::string_view skill_id, int tier, bool can_allow) {
    const auto entry = skills.modes.find(std::string(skill_id));
    if (entry == skills.modes.end()) return tier == 0 ? SkillMode::allow : SkillMode::ask;
    if (entry->second == "off") return SkillMode::off;
    if (entry->second == "allow" && can_allow) return SkillMode::allow;
    return SkillMode::ask;
}

KeepAwake keep_awake_mode(std::string_view word) {
    if (word == "on") return KeepAwake::on;
    if (word == "off") return KeepAwake::off;
    return KeepAwake::auto_mode;
}

namespace {

Result<void> validate_links(const std::vector<Link>& links, const LinkAddressCheck& check_address) {
    if (links.size() > 30) return fail("up to 30 links");
    for (const auto& link : links) {
        if (text::trim(link.name).empty()) return fail("every link needs a name");
        if (auto address = check_address(link.url); !address) return std::unexpected(address.error());
    }
    return {};
}

}  // namespace

Result<void> validate_skill_settings(const SkillSettings& skills, const LinkAddressCheck& check_address) {
    if (skills.keep_awake != "auto" && skills.keep_awake != "on" && skills.keep_awake != "off") {
        return fail("keep awake is auto, on or off");
    }
    if (auto ok = validate_checklist(skills.checklist); !ok) return ok;
    if (auto ok = validate_goals(skills.goals); !ok) return ok;
    if (auto ok = validate_focus(skills.focus); !ok) return ok;
    if (auto ok = validate_routines(skills.routines); !ok) return ok;
    return validate_links(skills.links, check_address);
}

}  // namespace vostrel::settings
