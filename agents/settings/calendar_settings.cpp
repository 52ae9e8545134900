#include "agents/settings/calendar_settings.hpp"

#include "core/text_unicode.hpp"

namespace vostrel::settings {

Result<void> validate_calendar_settings(const CalendarSettings& calendar, const OutboundCheck& outbound) {
    const std::string_view address = text::trim(calendar.url);
    if (!address.starts_with("https://")) return fail("the calendar URL must start with https://");
    if (auto allowed = outbound(address); !allowed) return fail("calendar URL refused: " + allowed.error().message);
    if (calendar.minutes_before > 240 || calendar.minutes_after > 240) {
        return fail("blackout margins must be 0-240 minutes");
    }
    return {};
}

}  // namespace vostrel::settings
