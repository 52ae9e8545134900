#include "agents/bars/snapshot_json.hpp"
#include "core/json_value.hpp"

#include <cmath>

namespace vostrel::bars {
namespace {

using Json = nlohmann::ordered_json;
using ::vostrel::json::finite_or_null;

Json numbers(const std::vector<double>& values) {
    Json array = Json::array();
    for (double value : values) array.push_back(finite_or_null(value));
    return array;
}

Json pivots_json(const std::optional<Pivots>& pivots) {
    if (!pivots) return nullptr;
    return Json{{"p", finite_or_null(pivots->p)},
                {"r1", finite_or_null(pivots->r1)},
                {"r2", finite_or_null(pivots->r2)},
                {"s1", finite_or_null(pivots->s1)},
                {"s2", finite_or_null(pivots->s2)}};
}

Json range_json(const std::optional<Range>& range) {
    if (!range) return nullptr;
    return Json{{"high", finite_or_null(range->high)}, {"low", finite_or_null(range->low)}, {"close", finite_or_null(range->close)}};
}

Json consensus_json(const Consensus& consensus) {
    return Json{{"bullish", consensus.bullish},
                {"bearish", consensus.bearish},
                {"neutral", consensus.neutral},
                {"score", consensus.score},
                {"label", consensus.label}};
}

}  // namespace

Json timeframe_json(const TimeframeReadings& readings) {
    Json out = Json::object();
    out["timeframe"] = readings.timeframe;
    out["bars"] = readings.bars;
    out["last_time"] = readings.last_time;
    out["close"] = finite_or_null(readings.close);
    out["ema20"] = finite_or_null(readings.ema20);
    out["ema50"] = finite_or_null(readings.ema50);
    out["ema200"] = finite_or_null(readings.ema200);
    out["rsi14"] = finite_or_null(readings.rsi14);
    out["atr14"] = finite_or_null(readings.atr14);
    out["macd_hist"] = finite_or_null(readings.macd_hist);
    out["trend"] = readings.trend;
    out["change_1_pct"] = finite_or_null(readings.change_1_pct);
    out["change_5_pct"] = finite_or_null(readings.change_5_pct);
    out["resistance"] = numbers(readings.resistance);
    out["support"] = numbers(readings.support);
    out["adx14"] = finite_or_null(readings.adx14);
    out["bb_width_pct"] = finite_or_null(readings.bb_width_pct);
    out["bb_position"] = finite_or_null(readings.bb_position);
    out["squeeze"] = readings.squeeze;
    out["atr_rank_pct"] = finite_or_null(readings.atr_rank_pct);
    out["structure"] = readings.structure;
    out["efficiency"] = finite_or_null(readings.efficiency);
    out["regime"] = readings.regime;
    if (!readings.panel.empty()) out["panel"] = readings.panel;
    if (readings.panel_consensus) out["panel_consensus"] = consensus_json(*readings.panel_consensus);
    return out;
}

Json technicals_json(const SymbolTechnicals& technicals) {
    Json timeframes = Json::array();
    for (const auto& readings : technicals.timeframes) timeframes.push_back(timeframe_json(readings));
    Json out = Json::object();
    out["symbol"] = technicals.symbol;
    out["digits"] = technicals.digits;
    out["timeframes"] = std::move(timeframes);
    out["pivots"] = pivots_json(technicals.pivots);
    out["daily_atr_pct"] = finite_or_null(technicals.daily_atr_pct);
    out["error"] = technicals.error ? Json(*technicals.error) : Json(nullptr);
    out["prev_day"] = range_json(technicals.prev_day);
    out["prev_week"] = range_json(technicals.prev_week);
    out["realized_vol_pct"] = finite_or_null(technicals.realized_vol_pct);
    out["expected_range"] = range_json(technicals.expected_range);
    out["score"] = technicals.score ? Json(*technicals.score) : Json(nullptr);
    out["score_label"] = technicals.score_label;
    return out;
}

}  // namespace vostrel::bars
