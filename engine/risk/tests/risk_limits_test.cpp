#include "engine/risk/risk_limits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/json_reader.hpp"

namespace vostrel::risk {
namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

RiskLimits read(std::string_view text) {
    auto limits = json::read_text<RiskLimits>(text);
    EXPECT_TRUE(limits.has_value()) << text << ": " << (limits ? "" : limits.error().message);
    return limits.value_or(RiskLimits{});
}

std::string read_error(std::string_view text) {
    auto limits = json::read_text<RiskLimits>(text);
    EXPECT_FALSE(limits.has_value()) << text;
    return limits ? std::string() : limits.error().message;
}

TEST(RiskLimitsRead, AcceptedFormsKeepTheirValuesAndDefaultTheRest) {
    RiskLimits two_lots;
    two_lots.max_lots = 2.0;
    RiskLimits halted;
    halted.trading_halted = true;
    RiskLimits odd_session;
    odd_session.sessions = {{{9}, "25:00", "x"}, {{1, 2}, "22:00", "06:00"}};

    struct Row {
        std::string text;
        RiskLimits expected;
    };
    const std::vector<Row> rows = {
        {"{}", RiskLimits{}},
        {"[]", RiskLimits{}},
        {R"({"foo": {"bar": [1, {"x": null}]}, "Max_Lots": 9})", RiskLimits{}},
        {R"({"max_lots": 2})", two_lots},
        {"[true]", halted},
        {R"({"sessions": []})", RiskLimits{}},
        // Sessions are read as they stand; only validation refuses them.
        {R"({"sessions": [{"end": "x", "days": [9], "start": "25:00"}, [[1, 2], "22:00", "06:00"]]})", odd_session},
    };
    for (const auto& row : rows) EXPECT_EQ(read(row.text), row.expected) << row.text;
}

TEST(RiskLimitsRead, RefusedFormsNameTheirFault) {
    const std::string full_array =
        "[false, 1.0, true, 1.0, 5, 2, 3.0, 3.0, false, 10, 0, [], 0.5, 10.0, false, 10.0, 30.0, 5.0, 2.0, "
        "true, true, true, 10.0, 0.0, 0.0";
    struct Row {
        std::string text;
        std::string error;
    };
    const std::vector<Row> rows = {
        {"null", "invalid type: null, expected struct RiskLimits"},
        {R"({"max_open_positions": 5.5})", "invalid type: floating point `5.5`, expected u32"},
        {R"({"max_open_positions": 5.0})", "invalid type: floating point `5.0`, expected u32"},
        {R"({"max_open_positions": -1})", "invalid value: integer `-1`, expected u32"},
        {R"({"max_lots": null})", "invalid type: null, expected f64"},
        {R"({"sessions": null})", "invalid type: null, expected a sequence"},
        {R"({"max_lots": 1, "max_lots": 1})", "duplicate field `max_lots`"},
        {R"({"sessions": [{"days": [1], "start": "09:00"}]})", "missing field `end`"},
        {R"({"sessions": [{"start": "09:00", "end": "10:00"}]})", "missing field `days`"},
        {R"({"sessions": [[[1], "09:00"]]})", "invalid length 2, expected struct Session with 3 elements"},
        {R"({"sessions": [[[1], "09:00", "10:00", "x"]]})", "trailing characters"},
        {full_array + "]", ""},
        {full_array + ", 1]", "trailing characters"},
    };
    for (const auto& row : rows) {
        if (row.error.empty()) {
            EXPECT_TRUE(json::read_text<RiskLimits>(row.text).has_value()) << row.text;
            continue;
        }
        EXPECT_TRUE(read_error(row.text).starts_with(row.error)) << row.text << " gave " << read_error(row.text);
    }
}

TEST(RiskLimitsRead, ValueTreeReadsAsTheText) {
    const std::string text = R"({"max_lots": 2, "sessions": [[[5], "22:00", "02:00"]], "day_reset_hour": 3})";
    auto tree = json::parse_json(text);
    ASSERT_TRUE(tree.has_value());
    EXPECT_EQ(json::read_tree<RiskLimits>(*tree), json::read_text<RiskLimits>(text));
}

TEST(RiskLimitsWrite, DefaultsAreWrittenWholeInKeyOrder) {
    EXPECT_EQ(json::write_text(RiskLimits{}, json::Style::pretty),
              R"({
  "trading_halted": false,
  "max_lots": 1.0,
  "require_stop_loss": true,
  "max_risk_per_trade_pct": 1.0,
  "max_open_positions": 5,
  "max_positions_per_symbol": 2,
  "max_total_lots": 3.0,
  "daily_loss_limit_pct": 3.0,
  "flatten_on_daily_loss": false,
  "max_trades_per_day": 10,
  "day_reset_hour": 0,
  "sessions": [],
  "default_risk_pct": 0.5,
  "max_loss_pct": 10.0,
  "trail_max_loss": false,
  "weekly_loss_limit_pct": 10.0,
  "max_margin_pct": 30.0,
  "max_notional_x": 5.0,
  "min_stop_spreads": 2.0,
  "drawdown_ladder": true,
  "loss_streak_pause": true,
  "weekend_half_size": true,
  "slippage_buffer_pct": 10.0,
  "max_open_risk_pct": 0.0,
  "max_currency_risk_pct": 0.0
})");
}

TEST(RiskLimitsWrite, TextRecordTextRoundTrip) {
    RiskLimits limits;
    limits.trading_halted = true;
    limits.max_lots = 0.1 + 0.2;
    limits.max_total_lots = 1e-7;
    limits.max_open_positions = 4294967295u;
    limits.sessions = {{{1, 2, 3, 4, 5}, "22:00", "06:00"}, {{7}, " 9:05 ", "9:05"}};
    const std::string text = json::write_text(limits, json::Style::pretty);
    const RiskLimits back = read(text);
    EXPECT_EQ(back, limits);
    EXPECT_EQ(json::write_text(back, json::Style::pretty), text);
    EXPECT_NE(text.find("\"sessions\": [\n    {\n      \"days\": [\n        1,"), std::string::npos) << text;
}

TEST(RiskLimitsValidate, FirstBrokenRuleGivesItsSentence) {
    struct Row {
        std::string what;
        void (*change)(RiskLimits&);
        std::string error;  // empty: passes
    };
    const std::vector<Row> rows = {
        {"defaults", [](RiskLimits&) {}, ""},
        {"max lots 0", [](RiskLimits& l) { l.max_lots = 0; }, "max lots must be > 0"},
        {"max lots NaN", [](RiskLimits& l) { l.max_lots = not_a_number; }, "max lots must be > 0"},
        {"max lots infinite", [](RiskLimits& l) { l.max_lots = std::numeric_limits<double>::infinity(); },
         "max lots must be > 0"},
        {"total lots -1", [](RiskLimits& l) { l.max_total_lots = -1; }, "max total lots must be a number >= 0"},
        {"margin NaN", [](RiskLimits& l) { l.max_margin_pct = not_a_number; }, "margin cap must be a number >= 0"},
        {"notional huge passes", [](RiskLimits& l) { l.max_notional_x = 1e6; }, ""},
        {"sizing 6", [](RiskLimits& l) { l.default_risk_pct = 6; },
         "the sizing risk must be 5% or less; the research supports 0.25-1%"},
        {"sizing 150", [](RiskLimits& l) { l.default_risk_pct = 150; }, "percentages must be <= 100"},
        {"open risk 101 before per-trade 101",
         [](RiskLimits& l) {
             l.max_open_risk_pct = 101;
             l.max_risk_per_trade_pct = 101;
         },
         "the stop-risk limits must be 0-100% of equity"},
        {"slippage 120 before open risk -1",
         [](RiskLimits& l) {
             l.slippage_buffer_pct = 120;
             l.max_open_risk_pct = -1;
         },
         "the slippage buffer must be 0-100%"},
        {"currency risk -1", [](RiskLimits& l) { l.max_currency_risk_pct = -1; },
         "risk per currency direction must be a number >= 0"},
        {"percentages 100 pass",
         [](RiskLimits& l) {
             l.max_risk_per_trade_pct = l.daily_loss_limit_pct = l.max_loss_pct = 100;
             l.weekly_loss_limit_pct = l.max_margin_pct = l.slippage_buffer_pct = 100;
             l.max_open_risk_pct = l.max_currency_risk_pct = 100;
             l.default_risk_pct = 5;
             l.day_reset_hour = 23;
         },
         ""},
        {"reset hour 24 before sessions",
         [](RiskLimits& l) {
             l.day_reset_hour = 24;
             l.sessions = {{{}, "x", "y"}};
         },
         "day reset hour must be 0-23"},
        {"no days", [](RiskLimits& l) { l.sessions = {{{}, "09:00", "10:00"}}; },
         "session 1: days must be 1 (Mon) to 7 (Sun)"},
        {"day 0", [](RiskLimits& l) { l.sessions = {{{0}, "09:00", "10:00"}}; },
         "session 1: days must be 1 (Mon) to 7 (Sun)"},
        {"day 8 in second session",
         [](RiskLimits& l) { l.sessions = {{{1}, "09:00", "10:00"}, {{8}, "09:00", "10:00"}}; },
         "session 2: days must be 1 (Mon) to 7 (Sun)"},
        {"start 8am", [](RiskLimits& l) { l.sessions = {{{1}, "8am", "10:00"}}; },
         "session 1: bad time `8am` (use HH:MM)"},
        {"end 24:00", [](RiskLimits& l) { l.sessions = {{{1}, "09:00", "24:00"}}; },
         "session 1: bad time `24:00` (use HH:MM)"},
        {"spaces around times pass", [](RiskLimits& l) { l.sessions = {{{7}, " 22:00", "6:00 "}}; }, ""},
    };
    for (const auto& row : rows) {
        RiskLimits limits;
        row.change(limits);
        const auto result = validate_risk_limits(limits);
        if (row.error.empty()) {
            EXPECT_TRUE(result.has_value()) << row.what << ": " << (result ? "" : result.error().message);
        } else {
            ASSERT_FALSE(result.has_value()) << row.what;
            EXPECT_EQ(result.error().message, row.error) << row.what;
        }
    }
}

TEST(RiskLimitsValidate, EngineStartsWithDefaultsKeepingTheHaltWhenStoredLimitsFail) {
    RiskLimits stored;
    stored.day_reset_hour = 30;
    stored.trading_halted = true;
    RiskLimits expected;
    expected.trading_halted = true;
    EXPECT_EQ(limits_for_engine(stored), expected);

    RiskLimits valid;
    valid.max_lots = 4.0;
    EXPECT_EQ(limits_for_engine(valid), valid);
}

TEST(ClockTime, ReadsTwentyFourHourTimesOnly) {
    struct Row {
        std::string text;
        std::optional<ClockTime> expected;
    };
    const std::vector<Row> rows = {
        {"09:00", ClockTime{9, 0}},  {"23:59", ClockTime{23, 59}}, {" 9:5\t", ClockTime{9, 5}},
        {"00:00", ClockTime{0, 0}},  {"24:00", std::nullopt},      {"12:60", std::nullopt},
        {"8am", std::nullopt},       {"08:00 pm", std::nullopt},   {"08:00:00", std::nullopt},
        {"", std::nullopt},          {":30", std::nullopt},        {"123:00", std::nullopt},
        {"07.00", std::nullopt},     {"7: 00", std::nullopt},      {"-1:00", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(parse_clock_time(row.text), row.expected) << row.text;
}

}  // namespace
}  // namespace vostrel::risk
