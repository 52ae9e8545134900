#pragma once
// How the news feeds are polled and rated.

#include <cstdint>
#include <string_view>
#include <tuple>

#include "core/json_schema.hpp"
#include "core/result.hpp"

namespace vostrel::settings {

struct NewsSettings {
    bool enabled = true;
    std::uint32_t poll_minutes = 10;
    bool analyze = true;
    std::uint32_t max_age_hours = 12;
    bool prefilter = true;
    friend bool operator==(const NewsSettings&, const NewsSettings&) = default;
};

// The checks of a page save: poll every 2-240 minutes, headlines 1-168 hours old.
Result<void> validate_news_settings(const NewsSettings& news);

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::NewsSettings> {
    using N = settings::NewsSettings;
    static constexpr std::string_view name = "NewsSettings";
    static constexpr auto fields = std::tuple{
        field("enabled", &N::enabled),
        field("poll_minutes", &N::poll_minutes),
        field("analyze", &N::analyze),
        field("max_age_hours", &N::max_age_hours),
        field("prefilter", &N::prefilter),
    };
};

}  // namespace vostrel::json
