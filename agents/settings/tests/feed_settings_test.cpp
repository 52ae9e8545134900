// The news, calendar and agent-indicator sections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agents/settings/calendar_settings.hpp"
#include "agents/settings/indicator_prefs.hpp"
#include "agents/settings/news_settings.hpp"
#include "core/json_reader.hpp"

namespace vostrel::settings {
namespace {

template <class T>
T read(std::string_view text) {
    auto value = json::read_text<T>(text);
    EXPECT_TRUE(value.has_value()) << text << ": " << (value ? "" : value.error().message);
    EXPECT_EQ(json::read_tree<T>(*json::parse_json(text)), value) << text;
    return value.value_or(T{});
}

template <class T>
void expect_round_trip(const T& section) {
    const std::string text = json::write_text(section, json::Style::pretty);
    EXPECT_EQ(read<T>(text), section) << text;
    EXPECT_EQ(json::write_text(read<T>(text), json::Style::pretty), text);
}

TEST(NewsSettings, ReadWriteAndPageChecks) {
    EXPECT_EQ(read<NewsSettings>(R"({"poll_minutes": 30})"), (NewsSettings{true, 30, true, 12, true}));
    EXPECT_EQ(read<NewsSettings>("[false, 0]"), (NewsSettings{false, 0, true, 12, true}));
    EXPECT_EQ(json::write_text(NewsSettings{}, json::Style::compact),
              R"({"enabled":true,"poll_minutes":10,"analyze":true,"max_age_hours":12,"prefilter":true})");
    expect_round_trip(NewsSettings{false, 4294967295u, false, 0, false});
    EXPECT_FALSE(json::read_text<NewsSettings>(R"({"poll_minutes": 10.0})").has_value());

    struct Row {
        std::uint32_t poll;
        std::uint32_t age;
        std::string error;
    };
    const std::vector<Row> rows = {
        {1, 12, "poll interval must be 2-240 minutes"}, {241, 12, "poll interval must be 2-240 minutes"},
        {0, 0, "poll interval must be 2-240 minutes"},  {2, 0, "max age must be 1-168 hours"},
        {10, 169, "max age must be 1-168 hours"},       {240, 168, ""},
        {2, 1, ""},
    };
    for (const auto& row : rows) {
        NewsSettings news;
        news.poll_minutes = row.poll;
        news.max_age_hours = row.age;
        const auto result = validate_news_settings(news);
        EXPECT_EQ(result ? std::string() : result.error().message, row.error) << row.poll << "/" << row.age;
    }
}

TEST(CalendarSettings, ReadWriteAndPageChecks) {
    const CalendarSettings defaults;
    EXPECT_TRUE(defaults.url.starts_with("https://"));
    EXPECT_TRUE(defaults.url.ends_with("/ff_calendar_thisweek.json"));
    EXPECT_EQ(read<CalendarSettings>("{}"), defaults);
    EXPECT_EQ(read<CalendarSettings>(R"({"url": "http://plain"})").url, "http://plain");
    expect_round_trip(CalendarSettings{false, "", false, 0, 300});
    const auto refused = json::read_text<CalendarSettings>("null");
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(refused.error().message.starts_with("invalid type: null, expected struct CalendarSettings"));

    std::vector<std::string> asked;
    const OutboundCheck outbound = [&](std::string_view address) -> Result<void> {
        asked.emplace_back(address);
        if (address.find("10.0.0.1") != std::string_view::npos) return fail("it points into the local network");
        return {};
    };
    struct Row {
        std::string url;
        std::uint32_t before;
        std::uint32_t after;
        std::string error;
    };
    const std::vector<Row> rows = {
        {"http://feed.example/x.json", 10, 15, "the calendar URL must start with https://"},
        {"HTTPS://feed.example/x.json", 10, 15, "the calendar URL must start with https://"},
        {"https://10.0.0.1/x.json", 10, 15, "calendar URL refused: it points into the local network"},
        {"https://feed.example/x.json", 10, 241, "blackout margins must be 0-240 minutes"},
        {"https://feed.example/x.json", 241, 0, "blackout margins must be 0-240 minutes"},
        {"  https://feed.example/x.json ", 0, 0, ""},
        {"https://feed.example/x.json", 240, 240, ""},
    };
    for (const auto& row : rows) {
        const auto result = validate_calendar_settings({true, row.url, true, row.before, row.after}, outbound);
        EXPECT_EQ(result ? std::string() : result.error().message, row.error) << row.url;
    }
    // The address is handed to the outbound check trimmed, and only once the scheme is right.
    EXPECT_EQ(asked.front(), "https://10.0.0.1/x.json");
    EXPECT_EQ(asked.size(), 5u);
}

TEST(IndicatorPrefs, DefaultSetAndEmptySet) {
    const std::vector<std::string> expected{
        "ema", "macd", "dmi", "ichimoku", "supertrend", "rsi", "stoch",
        "bollinger", "keltner", "donchian", "atr", "obv", "vwap", "pivots",
        "fib_retracement", "engulfing", "bos", "choch", "fvg", "liquidity_sweep", "hurst"};
    EXPECT_EQ(default_agent_indicators(), expected);
    auto changed = default_agent_indicators();
    changed.clear();
    EXPECT_EQ(default_agent_indicators().size(), 21u);

    EXPECT_EQ(read<IndicatorPrefs>("{}").agent_set, expected);
    EXPECT_EQ(read<IndicatorPrefs>("[]").agent_set, expected);
    const IndicatorPrefs none = read<IndicatorPrefs>(R"({"agent_set": []})");
    EXPECT_TRUE(none.agent_set.empty());
    EXPECT_EQ(json::write_text(none, json::Style::pretty), "{\n  \"agent_set\": []\n}");
    expect_round_trip(IndicatorPrefs{{"rsi", "unknown-id"}});
    EXPECT_FALSE(json::read_text<IndicatorPrefs>(R"({"agent_set": null})").has_value());
    EXPECT_FALSE(json::read_text<IndicatorPrefs>(R"({"agent_set": ["rsi", 1]})").has_value());
}

}  // namespace
}  // namespace vostrel::settings
