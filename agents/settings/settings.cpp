#include "agents/settings/settings.hpp"

#include <utility>

namespace vostrel::settings {
namespace {

// What the section's own reader gives a key that is missing inside it.
template <class Section>
Section section_default() {
    if constexpr (requires { json::Schema<Section>::defaults(); }) {
        return json::Schema<Section>::defaults();
    } else {
        return Section{};
    }
}

constexpr auto& fields = json::Schema<Settings>::fields;
static_assert(std::tuple_size_v<std::remove_cvref_t<decltype(fields)>> == 21);

}  // namespace

Settings default_settings() {
    Settings settings;
    settings.limits = section_default<risk::RiskLimits>();
    settings.provider = default_provider_config();
    settings.brief = section_default<BriefSettings>();
    settings.news = section_default<NewsSettings>();
    // A new document starts with the desk's one-time switch applied; a stored
    // desk that lacks the key has not had it yet, so its reader's default differs.
    settings.desk = desk_settings_default();
    settings.agents = section_default<AgentsConfig>();
    settings.prefs = section_default<AppPrefs>();
    settings.companion = section_default<CompanionSettings>();
    settings.indicators = section_default<IndicatorPrefs>();
    settings.calendar = section_default<CalendarSettings>();
    settings.mobile = section_default<MobileSettings>();
    settings.trend = section_default<TrendSettings>();
    settings.notify = section_default<NotifySettings>();
    return settings;
}

std::optional<std::size_t> settings_field(std::string_view key) {
    std::optional<std::size_t> position;
    std::apply(
        [&](const auto&... decl) {
            std::size_t index = 0;
            (void)((decl.key == key ? (position = index, true) : (++index, false)) || ...);
        },
        fields);
    return position;
}

Result<Settings> settings_from_text(std::string_view text) { return json::read_text<Settings>(text); }

Result<Settings> settings_from_value(const json::Value& value) { return json::read_tree<Settings>(value); }

}  // namespace vostrel::settings
