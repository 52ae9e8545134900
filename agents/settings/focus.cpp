#include "agents/settings/focus.hpp"

#include <algorithm>
#include <array>

#include "core/text_unicode.hpp"

namespace vostrel::settings {

namespace {

constexpr std::array<std::string_view, 4> known_sessions{"sydney", "tokyo", "london", "newyork"};

bool is_program_file_name(std::string_view entry) {
    return !text::trim(entry).empty() && entry.size() <= 80 &&
           entry.find_first_of("/\\") == std::string_view::npos;
}

}  // namespace

Result<void> validate_focus(const Focus& focus) {
    for (const auto& session : focus.sessions) {
        if (std::find(known_sessions.begin(), known_sessions.end(), session) == known_sessions.end()) {
            return fail("focus sessions are sydney, tokyo, london or newyork");
        }
    }
    if (focus.minimize.size() > 20 ||
        !std::all_of(focus.minimize.begin(), focus.minimize.end(),
                     [](const std::string& entry) { return is_program_file_name(entry); })) {
        return fail("up to 20 program file names to minimise (like discord)");
    }
    return {};
}

}  // namespace vostrel::settings
