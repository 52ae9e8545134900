#pragma once
// The trend section: the rule-based trend desk's switch, rule, timeframe,
// markets and pace, and the live trend portfolio with its rule.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "core/json_schema.hpp"
#include "core/result.hpp"

namespace vostrel::settings {

// An EWMAC speed: fast span, slow span, in bars; written as a two-element array.
using SpeedPair = std::pair<std::uint32_t, std::uint32_t>;

std::vector<SpeedPair> default_speeds();

struct TrendRule {
    std::vector<SpeedPair> speeds = default_speeds();
    bool use_12m = true;
    std::uint32_t vol_span = 25;
    double min_forecast = 5.0;
    double exit_forecast = 2.0;
    double stop_atr = 3.0;
    friend bool operator==(const TrendRule&, const TrendRule&) = default;
};

struct PortfolioRule {
    std::vector<SpeedPair> speeds = default_speeds();
    bool use_12m = true;
    std::uint32_t vol_span = 25;
    double vol_target_pct = 12.0;
    double max_vol_pct = 20.0;
    double max_currency_x = 1.5;
    double max_class_x = 1.0;
    double buffer = 0.1;
    double max_financing_pct = 4.0;  // 0 switches the limit off
    std::uint32_t corr_lookback = 120;
    double stop_atr = 4.0;
    friend bool operator==(const PortfolioRule&, const PortfolioRule&) = default;
};

struct PortfolioLive {
    bool enabled = false;
    PortfolioRule rule;
    friend bool operator==(const PortfolioLive&, const PortfolioLive&) = default;
};

struct TrendSettings {
    bool enabled = false;
    TrendRule rule;
    std::string timeframe = "D1";
    std::vector<std::string> symbols;  // empty: follow the watchlist
    std::uint32_t check_minutes = 60;
    PortfolioLive portfolio;
    std::uint32_t max_same_way = 2;
    friend bool operator==(const TrendSettings&, const TrendSettings&) = default;
};

// The bounds of a portfolio rule, first failure's sentence; used by the trend
// page's save and by every portfolio run and walk-forward grid point.
Result<void> check_portfolio_rule(const PortfolioRule& rule);

// The bounds the trend page's save applies, first failure's sentence.
Result<void> check_trend_settings(const TrendSettings& trend);

}  // namespace vostrel::settings

namespace vostrel::json {

template <>
struct Schema<settings::TrendRule> {
    using R = settings::TrendRule;
    static constexpr std::string_view name = "TrendRule";
    static constexpr auto fields = std::tuple{
        field("speeds", &R::speeds),
        field("use_12m", &R::use_12m),
        field("vol_span", &R::vol_span),
        field("min_forecast", &R::min_forecast),
        field("exit_forecast", &R::exit_forecast),
        field("stop_atr", &R::stop_atr),
    };
};

template <>
struct Schema<settings::PortfolioRule> {
    using R = settings::PortfolioRule;
    static constexpr std::string_view name = "PortfolioRule";
    static constexpr auto fields = std::tuple{
        field("speeds", &R::speeds),
        field("use_12m", &R::use_12m),
        field("vol_span", &R::vol_span),
        field("vol_target_pct", &R::vol_target_pct),
        field("max_vol_pct", &R::max_vol_pct),
        field("max_currency_x", &R::max_currency_x),
        field("max_class_x", &R::max_class_x),
        field("buffer", &R::buffer),
        field("max_financing_pct", &R::max_financing_pct),
        field("corr_lookback", &R::corr_lookback),
        field("stop_atr", &R::stop_atr),
    };
};

template <>
struct Schema<settings::PortfolioLive> {
    using P = settings::PortfolioLive;
    static constexpr std::string_view name = "PortfolioLive";
    static constexpr auto fields = std::tuple{
        field("enabled", &P::enabled),
        field("rule", &P::rule),
    };
};

template <>
struct Schema<settings::TrendSettings> {
    using T = settings::TrendSettings;
    static constexpr std::string_view name = "TrendSettings";
    static constexpr auto fields = std::tuple{
        field("enabled", &T::enabled),
        field("rule", &T::rule),
        field("timeframe", &T::timeframe),
        field("symbols", &T::symbols),
        field("check_minutes", &T::check_minutes),
        field("portfolio", &T::portfolio),
        field("max_same_way", &T::max_same_way),
    };
};

}  // namespace vostrel::json
