#include "agents/settings/checklist.hpp"

#include "agents/settings/section_rules.hpp"
#include "core/text_unicode.hpp"
#include "core/text_utf8.hpp"

namespace vostrel::settings {

Result<void> validate_checklist(const Checklist& checklist) {
    if (checklist.questions.size() > 12) return fail("up to 12 checklist questions");
    for (const auto& question : checklist.questions) {
        if (text::trim(question).empty() || text::count_code_points(question) > 200) {
            return fail("each checklist question needs words (up to 200 characters)");
        }
    }
    if (!within(checklist.max_risk_pct, 0.0, 100.0) || checklist.news_minutes > 1440 ||
        checklist.max_same_currency < 0) {
        return fail("a checklist number is out of range");
    }
    return {};
}

}  // namespace vostrel::settings
