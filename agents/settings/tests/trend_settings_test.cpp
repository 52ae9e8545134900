#include "agents/settings/trend_settings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "agents/settings/tests/section_read_check.hpp"

namespace vostrel::settings {
namespace {

using testing::expect_round_trip;
using testing::read_both;

TrendSettings with(const std::function<void(TrendSettings&)>& change) {
    TrendSettings trend;
    change(trend);
    return trend;
}

using ReadRow = testing::ReadRow<TrendSettings>;

TEST(TrendSettings, ReadsBothFormsAtEveryLevel) {
    const std::vector<ReadRow> rows = {
        {"{}", TrendSettings{}},
        {"[]", TrendSettings{}},
        {"[true]", with([](TrendSettings& t) { t.enabled = true; })},
        {R"({"rule": {"use_12m": false}})", with([](TrendSettings& t) { t.rule.use_12m = false; })},
        {R"({"rule": {"speeds": [[8, 8], [16, 64], [16, 64]]}, "timeframe": "h4", "check_minutes": 14})",
         with([](TrendSettings& t) {
             t.rule.speeds = {{8, 8}, {16, 64}, {16, 64}};
             t.timeframe = "h4";
             t.check_minutes = 14;
         })},
        {R"({"rule": [[], true, 25, 0.5]})",
         with([](TrendSettings& t) { t.rule.speeds.clear(); t.rule.min_forecast = 0.5; })},
        {R"({"portfolio": []})", TrendSettings{}},
        {R"({"portfolio": [true]})", with([](TrendSettings& t) { t.portfolio.enabled = true; })},
        {R"({"portfolio": {"rule": {"stop_atr": 2.5, "buffer": 10}}})",
         with([](TrendSettings& t) { t.portfolio.rule.stop_atr = 2.5; t.portfolio.rule.buffer = 10.0; })},
        {R"({"rule": {"speeds": [[16]]}})", {}, "invalid length 1, expected a tuple of size 2"},
        {R"({"rule": {"speeds": [[]]}})", {}, "invalid length 0, expected a tuple of size 2"},
        {R"({"rule": {"speeds": [[16, 64, 256]]}})", {}, "trailing characters"},
        {R"({"rule": {"speeds": [{"fast": 16, "slow": 64}]}})", {}, "invalid type: map, expected a tuple of size 2"},
        {R"({"rule": {"speeds": [[16.0, 64]]}})", {}, "invalid type: floating point `16.0`, expected u32"},
        {R"({"rule": {"speeds": null}})", {}, "invalid type: null, expected a sequence"},
        {R"({"symbols": ["EURUSD", 1]})", {}, "invalid type: integer `1`, expected a string"},
        {R"({"rule": null})", {}, "invalid type: null, expected struct TrendRule"},
        {R"({"portfolio": {"rule": 5}})", {}, "invalid type: integer `5`, expected struct PortfolioRule"},
        {R"({"portfolio": "on"})", {}, "invalid type: string \"on\", expected struct PortfolioLive"},
        {"[false,{},\"D1\",[],60,{},2,0]", {}, "trailing characters"},
    };
    testing::expect_reads(rows);
    EXPECT_FALSE(read_both<TrendSettings>(R"({"rule": {"vol_span": 5, "vol_span": 5}})", true).has_value());
}

TEST(TrendSettings, WritesEveryKeyWithPairsAsArraysAndDecimalNumbers) {
    const std::string speeds = "[[16,64],[32,128],[64,256]]";
    EXPECT_EQ(json::write_text(TrendSettings{}, json::Style::compact),
              R"({"enabled":false,"rule":{"speeds":)" + speeds +
                  R"(,"use_12m":true,"vol_span":25,"min_forecast":5.0,"exit_forecast":2.0,"stop_atr":3.0},)" +
                  R"("timeframe":"D1","symbols":[],"check_minutes":60,"portfolio":{"enabled":false,"rule":{"speeds":)" +
                  speeds +
                  R"(,"use_12m":true,"vol_span":25,"vol_target_pct":12.0,"max_vol_pct":20.0,"max_currency_x":1.5,)" +
                  R"("max_class_x":1.0,"buffer":0.1,"max_financing_pct":4.0,"corr_lookback":120,"stop_atr":4.0}},)" +
                  R"("max_same_way":2})");
    expect_round_trip(TrendSettings{});
    expect_round_trip(with([](TrendSettings& t) {
        t.enabled = true;
        t.rule.speeds.clear();
        t.timeframe = "h4";
        t.symbols = {"XAUUSD", "EURUSD", "XAUUSD"};
        t.portfolio.enabled = true;
        t.portfolio.rule.speeds = {{8, 9}};
        t.portfolio.rule.buffer = 0.05;
    }));
}

struct CheckRow {
    std::string what;
    std::function<void(TrendSettings&)> change;
    std::string failure;  // empty: the save is accepted
};

TEST(TrendSettings, PageSaveChecksInOrder) {
    const std::string forecast = "the entry forecast must be 1-20 and the exit forecast smaller than it";
    const std::string no_rule = "enable at least one trend rule (an EWMAC speed or the 12-month sign)";
    const std::vector<CheckRow> rows = {
        {"defaults", [](TrendSettings&) {}, ""},
        {"12-month sign alone", [](TrendSettings& t) { t.rule.speeds.clear(); }, ""},
        {"no measure", [](TrendSettings& t) { t.rule.speeds.clear(); t.rule.use_12m = false; }, no_rule},
        {"fast 7", [](TrendSettings& t) { t.rule.speeds = {{16, 64}, {7, 64}}; },
         "EWMAC speed 7/64: the fast span must be 8 or more (faster speeds decayed and cost most) and the slow span larger, up to 512"},
        {"slow equals fast", [](TrendSettings& t) { t.rule.speeds = {{8, 8}}; },
         "EWMAC speed 8/8: the fast span must be 8 or more (faster speeds decayed and cost most) and the slow span larger, up to 512"},
        {"slow 513", [](TrendSettings& t) { t.rule.speeds = {{8, 513}}; },
         "EWMAC speed 8/513: the fast span must be 8 or more (faster speeds decayed and cost most) and the slow span larger, up to 512"},
        {"edges 8/512", [](TrendSettings& t) { t.rule.speeds = {{8, 512}}; }, ""},
        {"entry 0.5", [](TrendSettings& t) { t.rule.min_forecast = 0.5; t.rule.exit_forecast = 0.0; }, forecast},
        {"exit equals entry", [](TrendSettings& t) { t.rule.min_forecast = 2.0; t.rule.exit_forecast = 2.0; }, forecast},
        {"exit 1.9 under 2.0", [](TrendSettings& t) { t.rule.min_forecast = 2.0; t.rule.exit_forecast = 1.9; }, ""},
        {"exit negative", [](TrendSettings& t) { t.rule.exit_forecast = -0.1; }, forecast},
        {"stop 0.4", [](TrendSettings& t) { t.rule.stop_atr = 0.4; }, "the stop must be 0.5-10 ATR"},
        {"vol span 4", [](TrendSettings& t) { t.rule.vol_span = 4; }, "the volatility lookback must be 5-200 bars"},
        {"lower-case h4", [](TrendSettings& t) { t.timeframe = "h4"; }, ""},
        {"M15", [](TrendSettings& t) { t.timeframe = "M15"; }, "the trend rule reads H4 or D1 bars"},
        {"check 14", [](TrendSettings& t) { t.check_minutes = 14; }, "the check interval must be 15-1440 minutes"},
        {"check 1441", [](TrendSettings& t) { t.check_minutes = 1441; }, "the check interval must be 15-1440 minutes"},
        {"disabled portfolio still checked", [](TrendSettings& t) { t.portfolio.rule.corr_lookback = 10; },
         "the correlation lookback must be 20-500 bars"},
        {"same way 0", [](TrendSettings& t) { t.max_same_way = 0; },
         "the positions leaning the same way on one currency must be 1-5"},
        {"portfolio before same way", [](TrendSettings& t) { t.max_same_way = 9; t.portfolio.rule.buffer = 10; },
         "the turnover buffer must be 0-50% of a typical position"},
    };
    for (const auto& row : rows) {
        TrendSettings trend;
        row.change(trend);
        const auto checked = check_trend_settings(trend);
        if (row.failure.empty()) {
            EXPECT_TRUE(checked.has_value()) << row.what << ": " << checked.error().message;
        } else {
            ASSERT_FALSE(checked.has_value()) << row.what;
            EXPECT_EQ(checked.error().message, row.failure) << row.what;
        }
    }
}

struct RuleRow {
    std::string what;
    std::function<void(PortfolioRule&)> change;
    std::string failure;  // empty: the rule passes
};

TEST(TrendSettings, PortfolioRuleChecksInOrder) {
    const std::string budget = "the risk budget must be at least the volatility target and at most 60% a year";
    const std::string concentration = "the concentration limits must be 0.1-10 × equity";
    const std::vector<RuleRow> rows = {
        {"defaults", [](PortfolioRule&) {}, ""},
        {"no measure", [](PortfolioRule& r) { r.speeds.clear(); r.use_12m = false; },
         "enable at least one trend measure (an EWMAC speed or the 12-month sign)"},
        {"bad speed", [](PortfolioRule& r) { r.speeds = {{32, 16}}; },
         "EWMAC speed 32/16: the fast span must be 8 or more and the slow span larger, up to 512"},
        {"vol span 201", [](PortfolioRule& r) { r.vol_span = 201; }, "the volatility lookback must be 5-200 bars"},
        {"target 41", [](PortfolioRule& r) { r.vol_target_pct = 41; }, "the volatility target must be 1-40% a year"},
        {"budget equals target", [](PortfolioRule& r) { r.max_vol_pct = r.vol_target_pct; }, ""},
        {"budget under target", [](PortfolioRule& r) { r.max_vol_pct = 11.9; }, budget},
        {"budget 60.5", [](PortfolioRule& r) { r.max_vol_pct = 60.5; }, budget},
        {"currency 0.05", [](PortfolioRule& r) { r.max_currency_x = 0.05; }, concentration},
        {"class 11", [](PortfolioRule& r) { r.max_class_x = 11; }, concentration},
        {"buffer 0.5", [](PortfolioRule& r) { r.buffer = 0.5; }, ""},
        {"buffer 10", [](PortfolioRule& r) { r.buffer = 10; }, "the turnover buffer must be 0-50% of a typical position"},
        {"financing off", [](PortfolioRule& r) { r.max_financing_pct = 0; }, ""},
        {"financing 51", [](PortfolioRule& r) { r.max_financing_pct = 51; }, "the financing limit must be 0-50% a year (0 = off)"},
        {"corr 501", [](PortfolioRule& r) { r.corr_lookback = 501; }, "the correlation lookback must be 20-500 bars"},
        {"stop 0.9", [](PortfolioRule& r) { r.stop_atr = 0.9; }, "the protective stop must be 1-10 ATR"},
        {"first failure wins", [](PortfolioRule& r) { r.stop_atr = 0; r.vol_span = 0; }, "the volatility lookback must be 5-200 bars"},
    };
    for (const auto& row : rows) {
        PortfolioRule rule;
        row.change(rule);
        const auto checked = check_portfolio_rule(rule);
        if (row.failure.empty()) {
            EXPECT_TRUE(checked.has_value()) << row.what << ": " << checked.error().message;
        } else {
            ASSERT_FALSE(checked.has_value()) << row.what;
            EXPECT_EQ(checked.error().message, row.failure) << row.what;
        }
    }
}

}  // namespace
}  // namespace vostrel::settings
