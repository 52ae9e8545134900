#pragma once
// The whole settings document: 21 top-level members in a fixed order, eight
// plain values and thirteen feature sections. It is read from text and from
// a value tree by one schema, with the same defaults on both paths.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "agents/settings/agents_config.hpp"
#include "agents/settings/app_prefs.hpp"
#include "agents/settings/brief_settings.hpp"
#include "agents/settings/calendar_settings.hpp"
#include "agents/settings/companion_settings.hpp"
#include "agents/settings/desk_settings.hpp"
#include "agents/settings/indicator_prefs.hpp"
#include "agents/settings/mobile_settings.hpp"
#include "agents/settings/news_settings.hpp"
#include "agents/settings/notify_settings.hpp"
#include "agents/settings/provider_config.hpp"
#include "agents/settings/trend_settings.hpp"
#include "core/json_schema.hpp"
#include "core/result.hpp"
#include "engine/risk/risk_limits.hpp"

namespace vostrel::settings {

// The host name the Expert Advisor addresses; the hosts-file line maps it to 127.0.0.1.
inline constexpr std::string_view default_bridge_host = "bridge.vostrel.internal";
inline constexpr std::uint16_t default_bridge_port = 80;
inline constexpr std::int64_t default_magic = 20261104;

struct Settings {
    std::uint16_t bridge_port = default_bridge_port;
    // The bridge key. Only the secret store keeps it: it is never written to
    // the file, and a key read from an older file is moved there at start-up.
    std::string api_key;
    std::string bridge_host{default_bridge_host};
    std::string vostrel_account;
    std::int64_t magic = default_magic;
    risk::RiskLimits limits;
    ProviderConfig provider;
    bool ai_enabled = false;
    BriefSettings brief;
    NewsSettings news;
    DeskSettings desk;
    AgentsConfig agents;
    AppPrefs prefs;
    CompanionSettings companion;
    IndicatorPrefs indicators;
    CalendarSettings calendar;
    std::string terms_accepted_version;
    std::int64_t terms_accepted_at_ms = 0;
    MobileSettings mobile;
    TrendSettings trend;
    NotifySettings notify;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// A new default document; every section holds the default of its own reader.
Settings default_settings();

// The position (0 = "bridge_port" ... 20 = "notify") of the member that a
// top-level key names, matched exactly; nullopt for any other key.
std::optional<std::size_t> settings_field(std::string_view key);

// One whole document from text; the failure is one line ending in
// " at line L column C".
Result<Settings> settings_from_text(std::string_view text);

// The same rules over a parsed value tree (no positions, no repeated keys).
Result<Settings> settings_from_value(const json::Value& value);

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::Settings> {
    using S = settings::Settings;
    static constexpr std::string_view name = "Settings";
    static S defaults() { return settings::default_settings(); }
    static constexpr auto fields = std::tuple{
        field("bridge_port", &S::bridge_port),
        field("api_key", &S::api_key).not_written(),
        field("bridge_host", &S::bridge_host),
        field("vostrel_account", &S::vostrel_account),
        field("magic", &S::magic),
        field("limits", &S::limits),
        field("provider", &S::provider),
        field("ai_enabled", &S::ai_enabled),
        field("brief", &S::brief),
        field("news", &S::news),
        field("desk", &S::desk),
        field("agents", &S::agents),
        field("prefs", &S::prefs),
        field("companion", &S::companion),
        field("indicators", &S::indicators),
        field("calendar", &S::calendar),
        field("terms_accepted_version", &S::terms_accepted_version),
        field("terms_accepted_at_ms", &S::terms_accepted_at_ms),
        field("mobile", &S::mobile),
        field("trend", &S::trend),
        field("notify", &S::notify),
    };
};

}  // namespace vostrel::json
