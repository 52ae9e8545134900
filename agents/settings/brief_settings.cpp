#include "agents/settings/brief_settings.hpp"

#include <algorithm>

#include "agents/settings/section_rules.hpp"

namespace vostrel::settings {

BriefSettings brief_settings_default() { return BriefSettings{}; }

Result<BriefSettings> validate_brief_settings(BriefSettings brief) {
    if (!parse_clock_time(brief.time)) return fail("time must be HH:MM");
    if (!std::all_of(brief.days.begin(), brief.days.end(), [](std::uint32_t day) { return day >= 1 && day <= 7; })) {
        return fail("days must be 1 (Mon) to 7 (Sun)");
    }
    brief.symbols = normalize_symbols_in_order(brief.symbols);
    if (brief.symbols.empty() || brief.symbols.size() > 20) return fail("choose 1 to 20 symbols");
    return brief;
}

}  // namespace vostrel::settings
