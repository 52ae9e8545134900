#include "agents/settings/companion_settings.hpp"

#include <optional>
#include <utility>

namespace vostrel::settings {
namespace {

// The switch a topic word names, if it names one.
std::optional<bool> topic_switch(const Topics& topics, std::string_view word) {
    std::optional<bool> found;
    std::apply(
        [&](const auto&... decl) {
            (void)((decl.key == word ? (found = topics.*(decl.member), true) : false) || ...);
        },
        json::Schema<Topics>::fields);
    return found;
}

int talkativeness_threshold(std::string_view word) {
    if (word == "chatty") return 0;
    if (word == "important") return 2;
    return 1;
}

constexpr int most_urgent = 3;

}  // namespace

CompanionSettings companion_settings_default() { return CompanionSettings{}; }

CompanionSettings companion_settings_to_store(const CompanionSettings& stored, CompanionSettings received,
                                              std::string_view window_label) {
    received.chat_docked = stored.chat_docked;
    if (window_label == "main") {
        received.skills.logins = stored.skills.logins;
    } else {
        received.skills = stored.skills;
    }
    return received;
}

bool companion_in_quiet_hours(const CompanionSettings& companion, ClockTime local_now) {
    const auto start = parse_clock_time(companion.quiet_start);
    const auto end = parse_clock_time(companion.quiet_end);
    if (!start || !end || *start == *end) return false;
    if (*start < *end) return *start <= local_now && local_now < *end;
    return local_now >= *start || local_now < *end;
}

bool companion_topic_on(const CompanionSettings& companion, std::string_view topic, int level,
                        bool in_quiet_hours, bool held) {
    if (!companion.enabled) return false;
    const auto topic_on = topic_switch(companion.topics, topic);  // a word outside the table needs no switch
    if (level < most_urgent && topic_on.has_value() && !*topic_on) return false;
    if (held || level < talkativeness_threshold(companion.talkativeness)) return false;
    return !in_quiet_hours || level >= most_urgent;
}

}  // namespace vostrel::settings
