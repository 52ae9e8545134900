// The JSON form of a technical snapshot: key order, null for absent and
// non-finite values, and the two timeframe keys written only when filled.

#include "agents/bars/snapshot_json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vostrel::bars {
namespace {

std::vector<std::string> keys(const nlohmann::ordered_json& object) {
    std::vector<std::string> names;
    for (const auto& item : object.items()) names.push_back(item.key());
    return names;
}

TimeframeReadings h1_readings() {
    TimeframeReadings h1;
    h1.timeframe = "H1";
    h1.bars = 300;
    h1.last_time = "2024.05.07 13:00";
    h1.close = 1.0765;
    h1.ema20 = 1.07;
    h1.rsi14 = std::numeric_limits<double>::quiet_NaN();
    h1.trend = "up";
    h1.resistance = {1.08, std::numeric_limits<double>::infinity()};
    h1.structure = "mixed";
    h1.regime = "quiet";
    return h1;
}

TEST(SnapshotJson, NothingReadGivesEmptyTimeframesAndNullsWithTheErrorKept) {
    SymbolTechnicals empty;
    empty.symbol = "EURUSD";
    empty.digits = 5;
    empty.error = "MetaTrader is not connected";
    empty.closes_d1 = {1.0, 2.0};
    EXPECT_EQ(technicals_json(empty).dump(),
              R"({"symbol":"EURUSD","digits":5,"timeframes":[],"pivots":null,"daily_atr_pct":null,)"
              R"("error":"MetaTrader is not connected","prev_day":null,"prev_week":null,)"
              R"("realized_vol_pct":null,"expected_range":null,"score":null,"score_label":""})");
}

TEST(SnapshotJson, FilledSnapshotKeepsKeyOrderAndWritesNonFiniteFloatsAsNull) {
    SymbolTechnicals full;
    full.symbol = "EURUSD";
    full.digits = 5;
    full.timeframes = {h1_readings()};
    full.pivots = Pivots{1.0, 2.0, 3.0, 0.5, 0.25};
    full.daily_atr_pct = std::numeric_limits<double>::infinity();
    full.prev_day = Range{1.09, 1.07, std::nullopt};
    full.prev_week = Range{1.1, 1.06, 1.08};
    full.score = -55;
    full.score_label = "strong bearish";
    full.error = "D1 couldn't be read";

    const auto json = technicals_json(full);
    EXPECT_EQ(keys(json), (std::vector<std::string>{"symbol", "digits", "timeframes", "pivots", "daily_atr_pct",
                                                    "error", "prev_day", "prev_week", "realized_vol_pct",
                                                    "expected_range", "score", "score_label"}));
    EXPECT_EQ(json["pivots"].dump(), R"({"p":1.0,"r1":2.0,"r2":3.0,"s1":0.5,"s2":0.25})");
    EXPECT_TRUE(json["daily_atr_pct"].is_null());
    EXPECT_EQ(json["prev_day"].dump(), R"({"high":1.09,"low":1.07,"close":null})");
    EXPECT_EQ(json["prev_week"].dump(), R"({"high":1.1,"low":1.06,"close":1.08})");
    EXPECT_EQ(json["score"], -55);
    EXPECT_EQ(json["error"], "D1 couldn't be read");
    ASSERT_EQ(json["timeframes"].size(), 1u);
    EXPECT_TRUE(json["timeframes"][0]["rsi14"].is_null());
    EXPECT_EQ(json["timeframes"][0]["resistance"].dump(), "[1.08,null]");
    EXPECT_EQ(json.dump().find("closes_d1"), std::string::npos);
}

TEST(SnapshotJson, PanelKeysAppearOnlyWhenFilledAndFollowRegime) {
    const std::vector<std::string> base_keys{
        "timeframe", "bars",    "last_time",    "close",        "ema20",       "ema50",     "ema200",
        "rsi14",     "atr14",   "macd_hist",    "trend",        "change_1_pct", "change_5_pct", "resistance",
        "support",   "adx14",   "bb_width_pct", "bb_position",  "squeeze",     "atr_rank_pct", "structure",
        "efficiency", "regime"};
    TimeframeReadings plain = h1_readings();
    EXPECT_EQ(keys(timeframe_json(plain)), base_keys);

    TimeframeReadings voted = plain;
    voted.panel = {"RSI 55 neutral"};
    voted.panel_consensus = Consensus{3, 1, 2, 33, "bullish"};
    auto with_panel = base_keys;
    with_panel.insert(with_panel.end(), {"panel", "panel_consensus"});
    const auto json = timeframe_json(voted);
    EXPECT_EQ(keys(json), with_panel);
    EXPECT_EQ(json["panel_consensus"].dump(),
              R"({"bullish":3,"bearish":1,"neutral":2,"score":33,"label":"bullish"})");

    TimeframeReadings consensus_only = plain;
    consensus_only.panel_consensus = Consensus{};
    EXPECT_EQ(keys(timeframe_json(consensus_only)).back(), "panel_consensus");
    EXPECT_FALSE(timeframe_json(consensus_only).contains("panel"));
}

}  // namespace
}  // namespace vostrel::bars
