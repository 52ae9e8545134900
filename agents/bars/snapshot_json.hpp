#pragma once
// A symbol's technical snapshot as plain records, and its one JSON form for
// the Markets page: fixed key order, absent values and non-finite floats as
// null. How each value is measured belongs to whoever builds the snapshot.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vostrel::bars {

struct Range {
    double high = 0.0;
    double low = 0.0;
    std::optional<double> close;
    friend bool operator==(const Range&, const Range&) = default;
};

struct Pivots {
    double p = 0.0;
    double r1 = 0.0;
    double r2 = 0.0;
    double s1 = 0.0;
    double s2 = 0.0;
    friend bool operator==(const Pivots&, const Pivots&) = default;
};

// How the indicator panel of one timeframe voted.
struct Consensus {
    std::uint32_t bullish = 0;
    std::uint32_t bearish = 0;
    std::uint32_t neutral = 0;
    std::int32_t score = 0;
    std::string label;
    friend bool operator==(const Consensus&, const Consensus&) = default;
};

// The readings of one timeframe.
struct TimeframeReadings {
    std::string timeframe;  // "H1", "H4", "D1", ...
    std::uint64_t bars = 0;
    std::string last_time;
    double close = 0.0;
    std::optional<double> ema20, ema50, ema200;
    std::optional<double> rsi14;
    std::optional<double> atr14;  // price units
    std::optional<double> macd_hist;
    std::string trend;  // "up", "down", "range"
    std::optional<double> change_1_pct, change_5_pct;
    std::vector<double> resistance;
    std::vector<double> support;
    std::optional<double> adx14;
    std::optional<double> bb_width_pct;
    std::optional<double> bb_position;
    bool squeeze = false;
    std::optional<double> atr_rank_pct;
    std::string structure;  // "higher_highs", "lower_lows", "mixed", ...
    std::optional<double> efficiency;
    std::string regime;  // "trending", "ranging", "volatile", "quiet", ...
    std::vector<std::string> panel;
    std::optional<Consensus> panel_consensus;
    friend bool operator==(const TimeframeReadings&, const TimeframeReadings&) = default;
};

struct SymbolTechnicals {
    std::string symbol;
    std::uint32_t digits = 0;
    std::vector<TimeframeReadings> timeframes;  // in the order they were read
    std::optional<Pivots> pivots;
    std::optional<double> daily_atr_pct;
    std::optional<std::string> error;  // why the snapshot is incomplete
    std::optional<Range> prev_day;
    std::optional<Range> prev_week;
    std::optional<double> realized_vol_pct;
    std::optional<Range> expected_range;
    std::optional<std::int32_t> score;  // -100..100
    std::string score_label;            // empty without a score
    std::vector<double> closes_d1;      // the last 61 daily closes, oldest first; never written
    friend bool operator==(const SymbolTechnicals&, const SymbolTechnicals&) = default;
};

// Nested objects: pivots have the keys "p", "r1", "r2", "s1", "s2" and a range
// "high", "low", "close" (each null when there is none); a panel consensus
// has "bullish", "bearish", "neutral", "score", "label".

// Up to 25 keys from "timeframe" to "regime", then "panel" only when the
// panel has readings and "panel_consensus" only when there is one.
nlohmann::ordered_json timeframe_json(const TimeframeReadings& readings);
// The 12 keys from "symbol" to "score_label"; the daily closes stay out.
nlohmann::ordered_json technicals_json(const SymbolTechnicals& technicals);

}  // namespace vostrel::bars
