#include "agents/settings/notify_settings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "agents/settings/tests/section_read_check.hpp"

namespace vostrel::settings {
namespace {

using testing::expect_round_trip;
using testing::read_both;

NotifySettings with(const std::function<void(NotifySettings&)>& change) {
    NotifySettings notify;
    change(notify);
    return notify;
}

Events all_events_on() {
    Events events;
    events.radar = true;
    return events;
}

using ReadRow = testing::ReadRow<NotifySettings>;

TEST(NotifySettings, ReadsEveryLevelWithItsOwnDefaults) {
    const std::vector<ReadRow> rows = {
        {"{}", NotifySettings{}},
        {"[]", NotifySettings{}},
        {R"({"telegram": {"on": true}})", with([](NotifySettings& n) { n.telegram.on = true; })},
        {R"({"discord": {"events": {"radar": true}}})",
         with([](NotifySettings& n) { n.discord.events = all_events_on(); })},
        {R"({"discord": [true]})", with([](NotifySettings& n) { n.discord.on = true; })},
        {R"({"telegram": [false, [false]], "telegram_chat_id": "12345"})",
         with([](NotifySettings& n) { n.telegram.events.trade_opened = false; n.telegram_chat_id = "12345"; })},
        {R"({"disconnect_minutes": 0})", with([](NotifySettings& n) { n.disconnect_minutes = 0; })},
        {R"({"disconnect_minutes": 1000})", with([](NotifySettings& n) { n.disconnect_minutes = 1000; })},
        {R"({"telegram_chat_id": 12345})", {}, "invalid type: integer `12345`, expected a string"},
        {R"({"disconnect_minutes": 5.5})", {}, "invalid type: floating point `5.5`, expected u32"},
        {R"({"disconnect_minutes": -1})", {}, "invalid value: integer `-1`, expected u32"},
        {R"({"discord": null})", {}, "invalid type: null, expected struct ChannelPrefs"},
        {R"({"telegram": {"events": {"risk": 1}}})", {}, "invalid type: integer `1`, expected a boolean"},
        {R"({"telegram": {"events": "all"}})", {}, "invalid type: string \"all\", expected struct Events"},
        {R"({"telegram": [true, {}, "", 1]})", {}, "trailing characters"},
        {"[{},\"\",{},false,5,false,1]", {}, "trailing characters"},
    };
    testing::expect_reads(rows);
    EXPECT_FALSE(read_both<NotifySettings>(R"({"telegram": {"on": true, "on": false}})", true).has_value());
}

TEST(NotifySettings, WritesEveryKeyAtEveryLevel) {
    const std::string events =
        R"({"trade_opened":true,"trade_closed":true,"stop_modified":true,"alert":true,"risk":true,)"
        R"("brief":true,"problem":true,"update":true,"radar":false})";
    EXPECT_EQ(json::write_text(NotifySettings{}, json::Style::compact),
              R"({"telegram":{"on":false,"events":)" + events + R"(,"label":""},"telegram_chat_id":"",)" +
                  R"("discord":{"on":false,"events":)" + events + R"(,"label":""},)" +
                  R"("include_amounts":false,"disconnect_minutes":5,"strategy_health":false})");
    expect_round_trip(NotifySettings{});
    expect_round_trip(with([](NotifySettings& n) {
        n.telegram = {true, all_events_on(), "@my_bot"};
        n.telegram_chat_id = "-1001234";
        n.discord.label = "Trading \"desk\" …";
        n.include_amounts = true;
        n.disconnect_minutes = 0;
    }));
}

TEST(NotifySettings, ChannelsSendOnlySwitchedOnEventsAndMinutesStayInBounds) {
    const ChannelPrefs on{true, Events{}, ""};
    const ChannelPrefs off{false, all_events_on(), ""};
    EXPECT_TRUE(channel_sends(on, "trade_opened"));
    EXPECT_TRUE(channel_sends(on, "update"));
    EXPECT_FALSE(channel_sends(on, "radar"));
    EXPECT_FALSE(channel_sends(on, "Trade_opened"));
    EXPECT_FALSE(channel_sends(off, "problem"));

    EXPECT_EQ(disconnect_wait_minutes(with([](NotifySettings& n) { n.disconnect_minutes = 0; })), 1u);
    EXPECT_EQ(disconnect_wait_minutes(with([](NotifySettings& n) { n.disconnect_minutes = 1000; })), 1000u);
    EXPECT_EQ(stored_disconnect_minutes(0), 1u);
    EXPECT_EQ(stored_disconnect_minutes(240), 240u);
    EXPECT_EQ(stored_disconnect_minutes(1000), 240u);
}

}  // namespace
}  // namespace vostrel::settings
