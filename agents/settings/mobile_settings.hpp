#pragma once
// The phone section: what paired phones receive and may do, which phones are
// paired, each phone's push preferences and the older phone price alerts
// still waiting to move into the Alerts list. Pairing keys live in the
// secret store, never here.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/json_schema.hpp"

namespace vostrel::settings {

struct PhonePrefs {
    bool proposals = true;
    bool alerts = true;
    bool brief = true;
    bool report = true;
    bool trades = true;
    bool earnings = true;
    bool quiet = false;
    std::uint32_t quiet_from = 1320;  // minutes after the phone's midnight
    std::uint32_t quiet_to = 420;     // the end minute itself is not quiet
    std::int32_t utc_offset_min = 0;
    friend bool operator==(const PhonePrefs&, const PhonePrefs&) = default;
};

struct PriceAlert {
    std::string id;
    std::string symbol;
    bool above = false;
    double price = 0.0;
    std::int64_t created_ms = 0;
    friend bool operator==(const PriceAlert&, const PriceAlert&) = default;
};

struct MobileSettings {
    bool updates = false;
    bool actions = false;
    bool strategy_health = false;
    bool research = false;
    bool events = false;
    bool practice = false;
    bool practice_reflections = false;
    bool trade_strategies = false;
    bool shadows = false;
    std::vector<std::string> pairings;
    std::map<std::string, PhonePrefs> phone_prefs;  // by pairing id
    std::string last_report_day;                    // local "%Y-%m-%d"
    std::vector<PriceAlert> price_alerts;
    friend bool operator==(const MobileSettings&, const MobileSettings&) = default;
};

// A phone's preferences; one that never set any has the defaults.
PhonePrefs phone_prefs_of(const MobileSettings& mobile, std::string_view pairing_id);

// Whether a push of this kind reaches the phone at now_ms: "critical" always;
// otherwise the kind's switch must be on (unknown kinds count as on) and the
// phone must be outside its quiet hours.
bool phone_gets_push(const PhonePrefs& prefs, std::string_view kind, std::int64_t now_ms);

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::PhonePrefs> {
    using P = settings::PhonePrefs;
    static constexpr std::string_view name = "PhonePrefs";
    static constexpr auto fields = std::tuple{
        field("proposals", &P::proposals),
        field("alerts", &P::alerts),
        field("brief", &P::brief),
        field("report", &P::report),
        field("trades", &P::trades),
        field("earnings", &P::earnings),
        field("quiet", &P::quiet),
        field("quiet_from", &P::quiet_from),
        field("quiet_to", &P::quiet_to),
        field("utc_offset_min", &P::utc_offset_min),
    };
};

template <>
struct Schema<settings::PriceAlert> {
    using A = settings::PriceAlert;
    static constexpr std::string_view name = "PriceAlert";
    static constexpr auto fields = std::tuple{
        required("id", &A::id),
        required("symbol", &A::symbol),
        required("above", &A::above),
        required("price", &A::price),
        required("created_ms", &A::created_ms),
    };
};

template <>
struct Schema<settings::MobileSettings> {
    using M = settings::MobileSettings;
    static constexpr std::string_view name = "MobileSettings";
    static constexpr auto fields = std::tuple{
        field("updates", &M::updates),
        field("actions", &M::actions),
        field("strategy_health", &M::strategy_health),
        field("research", &M::research),
        field("events", &M::events),
        field("practice", &M::practice),
        field("practice_reflections", &M::practice_reflections),
        field("trade_strategies", &M::trade_strategies),
        field("shadows", &M::shadows),
        field("pairings", &M::pairings),
        field("phone_prefs", &M::phone_prefs),
        field("last_report_day", &M::last_report_day),
        field("price_alerts", &M::price_alerts).omitted_when_empty(),
    };
};

}  // namespace vostrel::json
