#include "agents/settings/routines.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "agents/settings/section_rules.hpp"
#include "core/text_unicode.hpp"
#include "core/text_utf8.hpp"

namespace vostrel::settings {

namespace {

bool has_words(std::string_view value, std::size_t max_code_points) {
    return !text::trim(value).empty() && text::count_code_points(value) <= max_code_points;
}

}  // namespace

std::vector<Routine> default_routines() {
    return {
        Routine{"Start my day", {"Open MetaTrader", "Brief me", "Check my setup", "Open du roruvev aze"}, {}, ""},
        Routine{"Weekly wrap-up",
                {"Make my weekly report", "Did breaking my rules cost me this week?",
                 "How am I doing on my goals?"},
                {},
                ""},
    };
}

Result<void> validate_routines(const std::vector<Routine>& routines) {
    if (routines.size() > 20) return fail("up to 20 routines");
    std::vector<std::string> seen_names;  // trimmed, lower-cased
    for (const auto& routine : routines) {
        if (!has_words(routine.name, 40)) return fail("every routine needs a name (up to 40 characters)");
        const std::string name(text::trim(routine.name));
        const bool steps_ok = !routine.steps.empty() && routine.steps.size() <= 10 &&
                              std::all_of(routine.steps.begin(), routine.steps.end(),
                                          [](const std::string& step) { return has_words(step, 300); });
        if (!steps_ok) return fail(fmt::format("routine \"{}\": 1 to 10 steps, each with words", name));
        if (!routine.time.empty() && !parse_clock_time(routine.time)) {
            return fail(fmt::format("routine \"{}\": the time is HH:MM", name));
        }
        if (std::any_of(routine.days.begin(), routine.days.end(), [](std::uint8_t day) { return day > 6; })) {
            return fail("routine days are 0 (Monday) to 6 (Sunday)");
        }
        std::string folded = text::to_lower(name);
        if (std::find(seen_names.begin(), seen_names.end(), folded) != seen_names.end()) {
            return fail(fmt::format("two routines are called \"{}\"", name));
        }
        seen_names.push_back(std::move(folded));
    }
    return {};
}

}  // namespace vostrel::settings
