#pragma once
// The "companion" section: whether the on-screen companion shows and when,
// its character and size, how much it talks and about what, its voice, its
// daily quiet hours, where it sits, and its skills settings. Words are kept
// exactly as stored; an unknown word takes the meaning noted on its member.

#include <string>
#include <string_view>
#include <tuple>

#include "agents/settings/section_rules.hpp"
#include "agents/settings/skill_settings.hpp"
#include "core/json_schema.hpp"

namespace vostrel::settings {

// Which kinds of message the companion tells.
struct Topics {
    bool trades = true;
    bool pnl = true;
    bool proposals = true;
    bool news = true;
    bool events = true;
    bool problems = true;
    bool checkins = true;
    bool strategy = true;
    bool research = true;
    bool radar = true;
    friend bool operator==(const Topics&, const Topics&) = default;
};

struct CompanionSettings {
    bool enabled = true;
    std::string show_when = "always";     // or "background" (any other word)
    std::string character = "pip";        // "pip" (any other word), "bear", "bull"
    std::string size = "medium";          // "small", "medium" (any other word), "large"
    std::string talkativeness = "normal"; // "important", "normal" (any other word), "chatty"
    bool voice = false;
    std::string voice_name;  // empty: the system's default voice
    bool speak_replies = false;
    Topics topics;
    std::string quiet_start = "22:00";  // local "HH:MM"; either unreadable: no quiet hours
    std::string quiet_end = "07:00";
    bool roam = true;
    bool antics = true;
    std::string perch = "window";  // "window" (any other word) or "screen"
    SkillSettings skills;
    bool chat_docked = false;
    friend bool operator==(const CompanionSettings&, const CompanionSettings&) = default;
};

CompanionSettings companion_settings_default();

// What a page save stores: the received section, except that the stored
// chat_docked and saved logins stay, and a window other than "main" cannot
// change the skills at all.
CompanionSettings companion_settings_to_store(const CompanionSettings& stored, CompanionSettings received,
                                              std::string_view window_label);

// From quiet_start up to, not including, quiet_end, over midnight when the
// end is earlier; equal or unreadable times mean no quiet hours.
bool companion_in_quiet_hours(const CompanionSettings& companion, ClockTime local_now);

// Whether a message of this topic word and importance (0 least .. 3 most
// urgent) is told. Only the most urgent pass a topic switched off and quiet
// hours; nothing passes while the companion is off or the caller holds it.
bool companion_topic_on(const CompanionSettings& companion, std::string_view topic, int level,
                        bool in_quiet_hours, bool held);

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::Topics> {
    using T = settings::Topics;
    static constexpr std::string_view name = "Topics";
    static constexpr auto fields = std::tuple{
        field("trades", &T::trades),
        field("pnl", &T::pnl),
        field("proposals", &T::proposals),
        field("news", &T::news),
        field("events", &T::events),
        field("problems", &T::problems),
        field("checkins", &T::checkins),
        field("strategy", &T::strategy),
        field("research", &T::research),
        field("radar", &T::radar),
    };
};

template <>
struct Schema<settings::CompanionSettings> {
    using C = settings::CompanionSettings;
    static constexpr std::string_view name = "CompanionSettings";
    static C defaults() { return settings::companion_settings_default(); }
    static constexpr auto fields = std::tuple{
        field("enabled", &C::enabled),
        field("show_when", &C::show_when),
        field("character", &C::character),
        field("size", &C::size),
        field("talkativeness", &C::talkativeness),
        field("voice", &C::voice),
        field("voice_name", &C::voice_name),
        field("speak_replies", &C::speak_replies),
        field("topics", &C::topics),
        field("quiet_start", &C::quiet_start),
        field("quiet_end", &C::quiet_end),
        field("roam", &C::roam),
        field("antics", &C::antics),
        field("perch", &C::perch),
        field("skills", &C::skills),
        field("chat_docked", &C::chat_docked),
    };
};

}  // namespace vostrel::json
