#include "agents/settings/trend_settings.hpp"

#include <fmt/format.h>

#include "agents/settings/section_rules.hpp"
#include "core/text_unicode.hpp"

namespace vostrel::settings {

namespace {

bool speed_ok(const SpeedPair& speed) {
    const auto [fast, slow] = speed;
    return fast >= 8 && slow > fast && slow <= 512;
}

}  // namespace

std::vector<SpeedPair> default_speeds() { return {{16, 64}, {32, 128}, {64, 256}}; }

Result<void> check_portfolio_rule(const PortfolioRule& rule) {
    if (rule.speeds.empty() && !rule.use_12m) {
        return fail("enable at least one trend measure (an EWMAC speed or the 12-month sign)");
    }
    for (const auto& speed : rule.speeds) {
        if (!speed_ok(speed)) {
            return fail(fmt::format(
                "EWMAC speed {}/{}: the fast span must be 8 or more and the slow span larger, up to 512",
                speed.first, speed.second));
        }
    }
    if (rule.vol_span < 5 || rule.vol_span > 200) return fail("the volatility lookback must be 5-200 bars");
    if (!within(rule.vol_target_pct, 1.0, 40.0)) return fail("the volatility target must be 1-40% a year");
    if (!within(rule.max_vol_pct, rule.vol_target_pct, 60.0)) {
        return fail("the risk budget must be at least the volatility target and at most 60% a year");
    }
    if (!within(rule.max_currency_x, 0.1, 10.0) || !within(rule.max_class_x, 0.1, 10.0)) {
        return fail("the concentration limits must be 0.1-10 × equity");
    }
    if (!within(rule.buffer, 0.0, 0.5)) return fail("the turnover buffer must be 0-50% of a typical position");
    if (!within(rule.max_financing_pct, 0.0, 50.0)) {
        return fail("the financing limit must be 0-50% a year (0 = off)");
    }
    if (rule.corr_lookback < 20 || rule.corr_lookback > 500) {
        return fail("the correlation lookback must be 20-500 bars");
    }
    if (!within(rule.stop_atr, 1.0, 10.0)) return fail("the protective stop must be 1-10 ATR");
    return {};
}

Result<void> check_trend_settings(const TrendSettings& trend) {
    const TrendRule& rule = trend.rule;
    if (rule.speeds.empty() && !rule.use_12m) {
        return fail("enable at least one trend rule (an EWMAC speed or the 12-month sign)");
    }
    for (const auto& speed : rule.speeds) {
        if (!speed_ok(speed)) {
            return fail(fmt::format("EWMAC speed {}/{}: the fast span must be 8 or more (faster speeds decayed "
                                    "and cost most) and the slow span larger, up to 512",
                                    speed.first, speed.second));
        }
    }
    if (!within(rule.min_forecast, 1.0, 20.0) || !within(rule.exit_forecast, 0.0, 20.0) ||
        !(rule.exit_forecast < rule.min_forecast)) {
        return fail("the entry forecast must be 1-20 and the exit forecast smaller than it");
    }
    if (!within(rule.stop_atr, 0.5, 10.0)) return fail("the stop must be 0.5-10 ATR");
    if (rule.vol_span < 5 || rule.vol_span > 200) return fail("the volatility lookback must be 5-200 bars");
    const std::string timeframe = text::to_upper(trend.timeframe);
    if (timeframe != "H4" && timeframe != "D1") return fail("the trend rule reads H4 or D1 bars");
    if (trend.check_minutes < 15 || trend.check_minutes > 1440) {
        return fail("the check interval must be 15-1440 minutes");
    }
    if (auto ok = check_portfolio_rule(trend.portfolio.rule); !ok) return ok;
    if (trend.max_same_way < 1 || trend.max_same_way > 5) {
        return fail("the positions leaning the same way on one currency must be 1-5");
    }
    return {};
}

}  // namespace vostrel::settings
