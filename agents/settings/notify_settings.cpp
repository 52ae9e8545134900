#include "agents/settings/notify_settings.hpp"

#include <algorithm>

namespace vostrel::settings {

namespace {

bool event_on(const Events& events, std::string_view event) {
    if (event == "trade_opened") return events.trade_opened;
    if (event == "trade_closed") return events.trade_closed;
    if (event == "stop_modified") return events.stop_modified;
    if (event == "alert") return events.alert;
    if (event == "risk") return events.risk;
    if (event == "brief") return events.brief;
    if (event == "problem") return events.problem;
    if (event == "update") return events.update;
    if (event == "radar") return events.radar;
    return false;
}

}  // namespace

bool channel_sends(const ChannelPrefs& channel, std::string_view event) {
    return channel.on && event_on(channel.events, event);
}

std::uint32_t disconnect_wait_minutes(const NotifySettings& notify) {
    return std::max<std::uint32_t>(notify.disconnect_minutes, 1);
}

std::uint32_t stored_disconnect_minutes(std::uint32_t given) { return std::clamp<std::uint32_t>(given, 1, 240); }

}  // namespace vostrel::settings
