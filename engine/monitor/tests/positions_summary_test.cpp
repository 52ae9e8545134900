#include "engine/monitor/positions_summary.hpp"

#include <gtest/gtest.h>

namespace vostrel::engine {
namespace {

bridge::Ack reply(std::string kind, bridge::ReplyFields fields, std::vector<std::string> types) {
    bridge::Ack ack;
    ack.kind = std::move(kind);
    ack.fields = std::move(fields);
    for (auto& type : types) ack.records.push_back({{"TYPE", std::move(type)}});
    return ack;
}

TEST(PositionsSummaryTest, ReadsTheAccountAndWhetherTheListIsComplete) {
    struct Row {
        const char* name;
        bridge::Ack ack;
        std::optional<bool> complete;  // none: no summary at all
    };
    const std::vector<std::string> two_market_one_pending{"BUY", "SELL", "BUY_LIMIT"};
    const std::vector<Row> rows{
        {"snapshot by market count",
         reply("SNAPSHOT", {{"ACCOUNT", "1"}, {"MARKET_COUNT", "2"}}, two_market_one_pending), true},
        {"snapshot market count off",
         reply("SNAPSHOT", {{"ACCOUNT", "1"}, {"MARKET_COUNT", "3"}}, two_market_one_pending), false},
        {"snapshot by section count",
         reply("SNAPSHOT", {{"ACCOUNT", "1"}, {"POSITIONS.COUNT", "3"}}, two_market_one_pending), true},
        {"snapshot without counts", reply("SNAPSHOT", {{"ACCOUNT", "1"}}, {}), false},
        {"all positions", reply("POSITIONS", {{"ACCOUNT", "1"}, {"FILTER", "ALL"}, {"COUNT", "1"}}, {"BUY"}), true},
        {"negative count", reply("POSITIONS", {{"ACCOUNT", "1"}, {"COUNT", "-1"}}, {}), false},
        {"one symbol", reply("POSITIONS", {{"ACCOUNT", "1"}, {"FILTER", "EURUSD"}, {"COUNT", "0"}}, {}), std::nullopt},
        {"working orders only", reply("POSITIONS", {{"ACCOUNT", "1"}, {"STATE", "PENDING"}}, {}), std::nullopt},
        {"no account", reply("POSITIONS", {{"COUNT", "0"}}, {}), std::nullopt},
        {"other kind", reply("ACCOUNT", {{"ACCOUNT", "1"}}, {}), std::nullopt},
    };
    for (const auto& row : rows) {
        const auto summary = parse_positions_summary(row.ack);
        ASSERT_EQ(summary.has_value(), row.complete.has_value()) << row.name;
        if (!summary) continue;
        EXPECT_EQ(summary->complete, *row.complete) << row.name;
        EXPECT_EQ(summary->account, "1");
        EXPECT_EQ(summary->rows.size(), row.ack.records.size());
    }
    bridge::Ack err = reply("POSITIONS", {{"ACCOUNT", "1"}}, {});
    err.is_err = true;
    EXPECT_FALSE(parse_positions_summary(err).has_value());
}

}  // namespace
}  // namespace vostrel::engine
