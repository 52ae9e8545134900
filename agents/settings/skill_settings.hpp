#pragma once
// The companion's skills settings (the "skills" key of the companion
// section): the master switch, a permission word per skill, the coach
// switches, the keep-awake word, and the trader's saved links, logins,
// checklist, goals, routines and focus mode. Words are stored as given; the
// functions below give an unknown word its one fixed meaning.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "agents/settings/checklist.hpp"
#include "agents/settings/focus.hpp"
#include "agents/settings/goals.hpp"
#include "agents/settings/routines.hpp"
#include "agents/settings/saved_places.hpp"
#include "core/json_schema.hpp"
#include "core/result.hpp"

namespace vostrel::settings {

struct SkillSettings {
    bool enabled = true;
    std::map<std::string, std::string> modes;  // skill id -> "allow", "ask" or "off"
    std::vector<Link> links;
    bool session_alerts = true;
    bool daily_review = true;
    bool morning_briefing = true;
    bool tilt_guard = true;
    std::string keep_awake = "auto";
    std::vector<Login> logins;
    bool prop_guard = true;
    bool prop_autopause = false;
    bool exposure_alerts = true;
    bool slippage_alerts = true;
    Checklist checklist;
    bool trade_nudges = true;
    bool mood_checkins = true;
    Goals goals;
    std::vector<Routine> routines = default_routines();
    Focus focus;
    friend bool operator==(const SkillSettings&, const SkillSettings&) = default;
};

enum class SkillMode { allow, ask, off };

// What a skill may do: the trader's word when there is one ("allow" only for
// a skill that can be allowed, any word but "allow"/"off" is ask), else allow
// for a tier-0 skill and ask for the others.
SkillMode skill_mode(const SkillSettings& skills, std::string_view skill_id, int tier, bool can_allow);

enum class KeepAwake { on, off, auto_mode };

// "on" and "off" as said; "auto" and any other word follow the desk's auto mode.
KeepAwake keep_awake_mode(std::string_view word);

// The web-address check a saved link must pass; gives the normalised address
// or the sentence to show.
using LinkAddressCheck = std::function<Result<std::string>(std::string_view address)>;

// The checks of a page save, first failure wins: keep-awake word, checklist,
// goals, focus, routines, then the saved links (their addresses through
// check_address).
Result<void> validate_skill_settings(const SkillSettings& skills, const LinkAddressCheck& check_address);

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::SkillSettings> {
    using S = settings::SkillSettings;
    static constexpr std::string_view name = "SkillSettings";
    static constexpr auto fields = std::tuple{
        field("enabled", &S::enabled),
        field("modes", &S::modes),
        field("links", &S::links),
        field("session_alerts", &S::session_alerts),
        field("daily_review", &S::daily_review),
        field("morning_briefing", &S::morning_briefing),
        field("tilt_guard", &S::tilt_guard),
        field("keep_awake", &S::keep_awake),
        field("logins", &S::logins),
        field("prop_guard", &S::prop_guard),
        field("prop_autopause", &S::prop_autopause),
        field("exposure_alerts", &S::exposure_alerts),
        field("slippage_alerts", &S::slippage_alerts),
        field("checklist", &S::checklist),
        field("trade_nudges", &S::trade_nudges),
        field("mood_checkins", &S::mood_checkins),
        field("goals", &S::goals),
        field("routines", &S::routines),
        field("focus", &S::focus),
    };
};

}  // namespace vostrel::json
