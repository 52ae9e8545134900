#pragma once
// The notifications section: the Telegram and Discord channels, which events
// each sends, and the options both share. The bot token and the webhook
// address live in the secret store; here only what the page may show.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "core/json_schema.hpp"

namespace vostrel::settings {

struct Events {
    bool trade_opened = true;
    bool trade_closed = true;
    bool stop_modified = true;
    bool alert = true;
    bool risk = true;
    bool brief = true;
    bool problem = true;
    bool update = true;
    bool radar = false;
    friend bool operator==(const Events&, const Events&) = default;
};

struct ChannelPrefs {
    bool on = false;
    Events events;
    std::string label;  // the connected destination's display name
    friend bool operator==(const ChannelPrefs&, const ChannelPrefs&) = default;
};

struct NotifySettings {
    ChannelPrefs telegram;
    std::string telegram_chat_id;
    ChannelPrefs discord;
    bool include_amounts = false;
    std::uint32_t disconnect_minutes = 5;
    bool strategy_health = false;
    friend bool operator==(const NotifySettings&, const NotifySettings&) = default;
};

// Whether a message of this event (one of the nine event names) goes out on
// the channel; an unknown name goes nowhere.
bool channel_sends(const ChannelPrefs& channel, std::string_view event);

// How long the link must stay down before the disconnect alert: 0 counts as 1.
std::uint32_t disconnect_wait_minutes(const NotifySettings& notify);

// The minutes the options page stores for what it was given: 1 to 240.
std::uint32_t stored_disconnect_minutes(std::uint32_t given);

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::Events> {
    using E = settings::Events;
    static constexpr std::string_view name = "Events";
    static constexpr auto fields = std::tuple{
        field("trade_opened", &E::trade_opened),
        field("trade_closed", &E::trade_closed),
        field("stop_modified", &E::stop_modified),
        field("alert", &E::alert),
        field("risk", &E::risk),
        field("brief", &E::brief),
        field("problem", &E::problem),
        field("update", &E::update),
        field("radar", &E::radar),
    };
};

template <>
struct Schema<settings::ChannelPrefs> {
    using C = settings::ChannelPrefs;
    static constexpr std::string_view name = "ChannelPrefs";
    static constexpr auto fields = std::tuple{
        field("on", &C::on),
        field("events", &C::events),
        field("label", &C::label),
    };
};

template <>
struct Schema<settings::NotifySettings> {
    using N = settings::NotifySettings;
    static constexpr std::string_view name = "NotifySettings";
    static constexpr auto fields = std::tuple{
        field("telegram", &N::telegram),
        field("telegram_chat_id", &N::telegram_chat_id),
        field("discord", &N::discord),
        field("include_amounts", &N::include_amounts),
        field("disconnect_minutes", &N::disconnect_minutes),
        field("strategy_health", &N::strategy_health),
    };
};

}  // namespace vostrel::json
