#include "agents/settings/indicator_prefs.hpp"

#include <array>

namespace vostrel::settings {

namespace {

constexpr std::array<std::string_view, 21> default_indicator_ids{
    "ema", "macd", "dmi", "ichimoku", "supertrend", "rsi", "stoch",
    "bollinger", "keltner", "donchian", "atr", "obv", "vwap", "pivots",
    "fib_retracement", "engulfing", "bos", "choch", "fvg", "liquidity_sweep", "hurst",
};

}  // namespace

std::vector<std::string> default_agent_indicators() {
    return {default_indicator_ids.begin(), default_indicator_ids.end()};
}

}  // namespace vostrel::settings
