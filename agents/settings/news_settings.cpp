#include "agents/settings/news_settings.hpp"

namespace vostrel::settings {

Result<void> validate_news_settings(const NewsSettings& news) {
    if (news.poll_minutes < 2 || news.poll_minutes > 240) return fail("poll interval must be 2-240 minutes");
    if (news.max_age_hours < 1 || news.max_age_hours > 168) return fail("max age must be 1-168 hours");
    return {};
}

}  // namespace vostrel::settings
