#include "agents/settings/desk_settings.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/json_reader.hpp"
#include "core/json_writer.hpp"

namespace vostrel::settings {
namespace {

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

Result<DeskSettings> read(std::string_view text) {
    auto desk = json::read_text<DeskSettings>(text);
    if (desk) {
        EXPECT_EQ(json::read_tree<DeskSettings>(*json::parse_json(text)), desk) << text;
    }
    return desk;
}

// The array form of a section, cut to its first `count` values.
std::string array_form(const DeskSettings& desk, std::size_t count) {
    json::OrderedValue values = json::OrderedValue::array();
    const json::OrderedValue tree = json::to_tree(desk);
    for (const auto& value : tree) {
        if (values.size() < count) values.push_back(value);
    }
    return json::write_tree(values, json::Style::compact);
}

TEST(DeskSettingsRead, MissingBasisMarkerReadsFalseEverythingElseDefault) {
    const DeskSettings defaults = desk_settings_default();
    EXPECT_TRUE(defaults.ev_basis_applied);
    EXPECT_FALSE(defaults.ev_basis_note);

    DeskSettings pre_switch = defaults;
    pre_switch.ev_basis_applied = false;
    EXPECT_EQ(read("{}"), pre_switch);
    EXPECT_EQ(read("[]"), pre_switch);
    EXPECT_EQ(read(array_form(defaults, 44)), pre_switch);
    EXPECT_EQ(read(array_form(defaults, 45)), defaults);

    DeskSettings all;
    all.magic = -5;
    all.auto_skip_symbols = {" eurusd"};
    all.ev_basis_note = true;
    all.trader = "someone";
    EXPECT_EQ(read(array_form(all, 46)), all);
    EXPECT_FALSE(read(array_form(all, 46).insert(1, "true, ") /* 47 values */).has_value());
}

TEST(DeskSettingsRead, KeysReadAsTheyStandOrFailWhole) {
    struct Row {
        std::string text;
        std::string error;  // empty: reads
    };
    const std::vector<Row> rows = {
        {R"({"magic": -5, "ev_basis_applied": true})", ""},
        {R"({"magic": 9223372036854775807})", ""},
        {R"({"magic": 9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"magic": 20261105.0})", "invalid type: floating point `20261105.0`, expected i64"},
        {R"({"scan_minutes": 5})", ""},
        {R"({"scan_minutes": 60.0})", "invalid type: floating point `60.0`, expected u32"},
        {R"({"max_quiet_hours": -1})", "invalid value: integer `-1`, expected u32"},
        {R"({"auto_max_risk_pct": 1})", ""},
        {R"({"auto_skip_symbols": null})", "invalid type: null, expected a sequence"},
        {R"({"auto_skip_symbols": ["eurusd", null]})", "invalid type: null, expected a string"},
        {R"({"trader": null})", "invalid type: null, expected a string"},
        {R"({"trader": "x", "trader": "x"})", "duplicate field `trader`"},
        {"5", "invalid type: integer `5`, expected struct DeskSettings"},
    };
    for (const auto& row : rows) {
        const auto desk = read(row.text);
        if (row.error.empty()) {
            EXPECT_TRUE(desk.has_value()) << row.text << ": " << desk.error().message;
        } else {
            ASSERT_FALSE(desk.has_value()) << row.text;
            EXPECT_TRUE(desk.error().message.starts_with(row.error)) << row.text << " gave " << desk.error().message;
        }
    }
    const auto desk = read(R"({"magic": -5, "auto_max_risk_pct": 1, "auto_skip_symbols": [" eurusd "]})");
    ASSERT_TRUE(desk.has_value());
    EXPECT_EQ(desk->magic, -5);
    EXPECT_EQ(desk->auto_skip_symbols, std::vector<std::string>{" eurusd "});
    const std::string written = json::write_text(*desk, json::Style::compact);
    EXPECT_NE(written.find(R"("auto_max_risk_pct":1.0,"magic":-5,)"), std::string::npos) << written;
}

TEST(DeskSettingsWrite, DefaultSectionIsWrittenWholeAndRoundTrips) {
    EXPECT_EQ(json::write_text(desk_settings_default(), json::Style::compact),
              R"({"scan_enabled":false,"scan_minutes":60,"auto_execute":false,"auto_min_confidence":"high",)"
              R"("auto_max_risk_pct":0.5,"magic":20261105,"scan_on_change":true,"max_quiet_hours":4,)"
              R"("auto_require_technicals":true,"auto_max_spread_pct":20.0,"auto_min_reward_risk":1.0,)"
              R"("auto_event_buffer_minutes":30,"auto_calendar_max_age_hours":12,"auto_max_drift_pct":25.0,)"
              R"("auto_max_slippage_pct":25.0,"manage_enabled":false,"manage_only_desk":true,)"
              R"("manage_breakeven_r":1.0,"manage_trail_start_r":1.5,"manage_trail_atr":2.0,)"
              R"("auto_max_portfolio_risk_pct":3.0,"auto_max_currency_positions":2,"auto_cooloff_losses":3,)"
              R"("auto_cooloff_minutes":120,"quick_answers":true,"comment_on_code_ideas":true,)"
              R"("auto_min_quality":60,"max_ideas_per_day":3,"require_rule":true,"max_cost_pct_r":25.0,)"
              R"("trader":"lead","auto_measured_filter":false,"auto_measured_min_sample":10,)"
              R"("auto_measured_min_avg_r":0.0,"auto_measured_days":90,"auto_confidence_basis":"ev",)"
              R"("repeat_window_hours":12,"skip_unchanged_scans":true,"auto_max_currency_risk_pct":3.0,)"
              R"("auto_skip_symbols":[],"auto_min_stop_atr":1.0,"auto_stop_beyond_swing":true,)"
              R"("auto_target_reach_atr":2.0,"auto_min_ev_r":0.0,"ev_basis_applied":true,"ev_basis_note":false})");

    DeskSettings odd;
    odd.magic = std::numeric_limits<std::int64_t>::min();
    odd.auto_measured_min_avg_r = -4.25;
    odd.manage_trail_atr = 1e-9;
    odd.auto_skip_symbols = {"XAUUSD", "eurusd "};
    odd.ev_basis_applied = false;
    const std::string text = json::write_text(odd, json::Style::pretty);
    const auto back = read(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, odd);
    EXPECT_EQ(json::write_text(*back, json::Style::pretty), text);
}

TEST(DeskSettings, BasisSwitchRunsOnce) {
    struct Row {
        bool applied;
        std::string basis;
        bool changed;
        std::string basis_after;
        bool note_after;
    };
    const std::vector<Row> rows = {
        {false, "ev", true, "ev", true},          {false, "label", true, "ev", true},
        {false, "quality", true, "quality", false}, {false, "measured", true, "measured", false},
        {false, "odd", true, "odd", false},       {true, "label", false, "label", false},
    };
    for (const auto& row : rows) {
        DeskSettings desk;
        desk.ev_basis_applied = row.applied;
        desk.auto_confidence_basis = row.basis;
        EXPECT_EQ(apply_ev_basis(desk), row.changed) << row.basis;
        EXPECT_TRUE(desk.ev_basis_applied);
        EXPECT_EQ(desk.auto_confidence_basis, row.basis_after) << row.basis;
        EXPECT_EQ(desk.ev_basis_note, row.note_after) << row.basis;
        EXPECT_FALSE(apply_ev_basis(desk)) << "second run of " << row.basis;
    }
}

TEST(DeskSettings, WordsOutsideTheListsHaveOneMeaning) {
    EXPECT_EQ(trader_mode("rules"), Trader::rules);
    EXPECT_EQ(trader_mode("both"), Trader::both);
    EXPECT_EQ(trader_mode("lead"), Trader::lead);
    EXPECT_EQ(trader_mode("Rules"), Trader::lead);
    EXPECT_GT(confidence_rank("high"), confidence_rank("medium"));
    EXPECT_GT(confidence_rank("medium"), confidence_rank("low"));
    EXPECT_EQ(confidence_rank("whatever"), confidence_rank("low"));
}

TEST(DeskSettingsValidate, FirstFailedRangeGivesItsSentence) {
    struct Row {
        std::string what;
        void (*change)(DeskSettings&);
        std::string error;  // empty: passes
    };
    const std::vector<Row> rows = {
        {"defaults", [](DeskSettings&) {}, ""},
        {"auto mode before terms", [](DeskSettings& d) { d.auto_execute = true; },
         "Accept the Terms of Use and Risk Disclosure first (shown when the app starts; also under Help)."},
        {"scan 14", [](DeskSettings& d) { d.scan_minutes = 14; }, "scan interval must be 15-1440 minutes"},
        {"scan 1441", [](DeskSettings& d) { d.scan_minutes = 1441; }, "scan interval must be 15-1440 minutes"},
        {"trader word", [](DeskSettings& d) { d.trader = "Lead"; }, "who trades is lead, rules or both"},
        {"quiet 49", [](DeskSettings& d) { d.max_quiet_hours = 49; }, "the quiet limit must be 0-48 hours"},
        {"auto risk 0", [](DeskSettings& d) { d.auto_max_risk_pct = 0; }, "auto risk cap must be between 0 and 5%"},
        {"auto risk NaN", [](DeskSettings& d) { d.auto_max_risk_pct = not_a_number; },
         "auto risk cap must be between 0 and 5%"},
        {"spread 100.5", [](DeskSettings& d) { d.auto_max_spread_pct = 100.5; },
         "the spread limit must be 0-100% of the stop"},
        {"reward 11", [](DeskSettings& d) { d.auto_min_reward_risk = 11; }, "the reward-to-risk minimum must be 0-10"},
        {"trail atr 21", [](DeskSettings& d) { d.manage_trail_atr = 21; },
         "trade manager levels must be 0-10 R (breakeven), 0-20 R (trailing start) and 0-20 ATRs"},
        {"buffer 241", [](DeskSettings& d) { d.auto_event_buffer_minutes = 241; },
         "the release buffer must be 0-240 minutes"},
        {"calendar age 73", [](DeskSettings& d) { d.auto_calendar_max_age_hours = 73; },
         "the calendar age limit must be 0-72 hours"},
        {"slippage -1", [](DeskSettings& d) { d.auto_max_slippage_pct = -1; },
         "the price-move and slippage limits must be 0-200% of the stop"},
        {"portfolio 51", [](DeskSettings& d) { d.auto_max_portfolio_risk_pct = 51; },
         "the open-risk cap must be 0-50% of equity"},
        {"quality 101", [](DeskSettings& d) { d.auto_min_quality = 101; }, "the minimum signal quality must be 0-100"},
        {"cool-off 1441", [](DeskSettings& d) { d.auto_cooloff_minutes = 1441; },
         "the per-currency cap and the cool-off must be 0-20 positions, 0-20 losses and 0-1440 minutes"},
        {"confidence word", [](DeskSettings& d) { d.auto_min_confidence = "HIGH"; },
         "confidence must be low, medium or high"},
        {"currency risk inf", [](DeskSettings& d) { d.auto_max_currency_risk_pct = 1.0 / 0.0; },
         "the per-currency risk cap must be 0-50% of equity"},
        {"repeat 73", [](DeskSettings& d) { d.repeat_window_hours = 73; }, "the repeat window must be 0-72 hours"},
        {"ideas 51", [](DeskSettings& d) { d.max_ideas_per_day = 51; }, "the daily idea cap must be 0-50"},
        {"cost 101", [](DeskSettings& d) { d.max_cost_pct_r = 101; }, "the cost cap must be 0-100% of the stop"},
        {"sample 0", [](DeskSettings& d) { d.auto_measured_min_sample = 0; },
         "the measured filter needs a minimum sample of 1-1000 ideas"},
        {"floor -5.5", [](DeskSettings& d) { d.auto_measured_min_avg_r = -5.5; },
         "the measured filter's floor must be -5 to +5 R"},
        {"days 6", [](DeskSettings& d) { d.auto_measured_days = 6; }, "the measured filter looks back 7-3650 days"},
        {"basis word", [](DeskSettings& d) { d.auto_confidence_basis = "vibes"; },
         "the confidence step is based on the expected value, the label, the quality grade or the measured record"},
        {"stop atr 10.5", [](DeskSettings& d) { d.auto_min_stop_atr = 10.5; },
         "the stop minimum must be 0-10 hourly ATRs"},
        {"reach 21", [](DeskSettings& d) { d.auto_target_reach_atr = 21; }, "the target reach must be 0-20 daily ATRs"},
        {"ev floor 2.5", [](DeskSettings& d) { d.auto_min_ev_r = 2.5; }, "the expected value floor must be 0 to +2 R"},
        {"earlier rule wins",
         [](DeskSettings& d) {
             d.auto_min_ev_r = 9;
             d.scan_minutes = 1;
         },
         "scan interval must be 15-1440 minutes"},
        {"every end of every range passes",
         [](DeskSettings& d) {
             d.scan_minutes = 1440;
             d.max_quiet_hours = 48;
             d.auto_max_risk_pct = 5;
             d.auto_max_spread_pct = 100;
             d.manage_breakeven_r = 10;
             d.manage_trail_start_r = 20;
             d.auto_max_drift_pct = 200;
             d.auto_max_currency_positions = d.auto_cooloff_losses = 20;
             d.auto_min_confidence = "low";
             d.auto_measured_min_sample = 1000;
             d.auto_measured_min_avg_r = -5;
             d.auto_measured_days = 3650;
             d.auto_confidence_basis = "measured";
             d.auto_min_ev_r = 2;
             d.trader = "both";
             d.magic = -1;
         },
         ""},
    };
    for (const auto& row : rows) {
        DeskSettings desk;
        row.change(desk);
        const auto result = validate_desk_settings(desk, false);
        EXPECT_EQ(result ? std::string() : result.error().message, row.error) << row.what;
    }
    DeskSettings auto_on;
    auto_on.auto_execute = true;
    EXPECT_TRUE(validate_desk_settings(auto_on, true).has_value());
}

TEST(DeskSettingsValidate, SkipListIsNormalisedAndCapped) {
    DeskSettings desk;
    desk.auto_skip_symbols = {" xauusd", "EURUSD", "", "eurusd ", "btcusd"};
    const auto stored = validate_desk_settings(desk, false);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->auto_skip_symbols, (std::vector<std::string>{"BTCUSD", "EURUSD", "XAUUSD"}));

    desk.auto_skip_symbols.clear();
    for (int i = 0; i < 100; ++i) desk.auto_skip_symbols.push_back("S" + std::to_string(i));
    desk.auto_skip_symbols.push_back("s0");  // a repeat once upper-cased
    EXPECT_TRUE(validate_desk_settings(desk, false).has_value());
    desk.auto_skip_symbols.push_back("S100");
    EXPECT_EQ(validate_desk_settings(desk, false).error().message, "the skip list holds at most 100 symbols");

    desk.auto_skip_symbols = {std::string(40, 'A')};
    EXPECT_TRUE(validate_desk_settings(desk, false).has_value());
    desk.auto_skip_symbols = {std::string(41, 'A')};
    EXPECT_EQ(validate_desk_settings(desk, false).error().message, "the skip list holds at most 100 symbols");
}

}  // namespace
}  // namespace vostrel::settings
