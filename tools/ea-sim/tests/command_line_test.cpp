#include "tools/ea-sim/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bridge/wire_line.hpp"

namespace vostrel::ea_sim {
namespace {

using namespace bridge::request;
using bridge::CloseScope;
using bridge::EaRequest;
using bridge::PositionFilter;
using bridge::Side;

constexpr std::string_view kId = "1734450000000042";

struct RoundTrip {
    std::string name;
    EaRequest sent;
    EaRequest read;  // what the Expert Advisor makes of the line the engine wrote
};

// Every request kind, written by the engine's own line writer, reads back as
// the same request; the only change an Expert Advisor sees is the default
// order comment, which the writer fills in.
TEST(EaSimCommandLine, ReadsEveryLineTheEngineWrites) {
    const std::vector<RoundTrip> rows = {
        {"account", Account{}, Account{}},
        {"positions all", Positions{PositionFilter::All, std::nullopt}, Positions{PositionFilter::All, std::nullopt}},
        {"positions open of a symbol", Positions{PositionFilter::Open, "EURUSD"},
         Positions{PositionFilter::Open, "EURUSD"}},
        {"positions pending", Positions{PositionFilter::Pending, std::nullopt},
         Positions{PositionFilter::Pending, std::nullopt}},
        {"quote", Quote{"GBPUSD"}, Quote{"GBPUSD"}},
        {"bars without shift", Bars{"EURUSD", "M15", 200, 0}, Bars{"EURUSD", "M15", 200, 0}},
        {"bars with shift", Bars{"GBPUSD", "H1", 500, 500}, Bars{"GBPUSD", "H1", 500, 500}},
        {"plain snapshot", Snapshot{"EURUSD", probe::Plain{}}, Snapshot{"EURUSD", probe::Plain{}}},
        {"order snapshot", Snapshot{"EURUSD", probe::Order{Side::Sell, 0.25, 150}},
         Snapshot{"EURUSD", probe::Order{Side::Sell, 0.25, 150}}},
        {"modify snapshot", Snapshot{"*", probe::Modify{123, 1.0875}}, Snapshot{"*", probe::Modify{123, 1.0875}}},
        {"history", History{90, std::nullopt}, History{90, std::nullopt}},
        {"history of a symbol", History{2, "XAUUSD"}, History{2, "XAUUSD"}},
        {"symbols", Symbols{500, 500}, Symbols{500, 500}},
        {"ticks", Ticks{"EURUSD", 250, 10}, Ticks{"EURUSD", 250, 10}},
        {"unticks all", Unticks{std::nullopt}, Unticks{std::nullopt}},
        {"close all open", CloseAll{std::nullopt, CloseScope::Open, 0.0, 0.0, 0},
         CloseAll{std::nullopt, CloseScope::Open, 0.0, 0.0, 0}},
        {"close pending of a symbol", CloseAll{"EURUSD", CloseScope::Pending, 1.5, 2.0, -7},
         CloseAll{"EURUSD", CloseScope::Pending, 1.5, 2.0, -7}},
        {"modify stop only", Modify{123, 1.0875, std::nullopt}, Modify{123, 1.0875, std::nullopt}},
        {"modify nothing", Modify{123, std::nullopt, std::nullopt}, Modify{123, std::nullopt, std::nullopt}},
        {"modify removes the stop", Modify{123, 0.0, 1.1}, Modify{123, 0.0, 1.1}},
        {"close part", ClosePartial{77, 0.25}, ClosePartial{77, 0.25}},
        {"close whole", ClosePartial{77, 1e9}, ClosePartial{77, 1e9}},
        {"order with a comment", Order{Side::Buy, "EURUSD", 0.1, 150, 300, 20261104, "my note"},
         Order{Side::Buy, "EURUSD", 0.1, 150, 300, 20261104, "my note"}},
        {"order with the default comment", Order{Side::Sell, "USDJPY", 1.0, 0, 0, -5, std::nullopt},
         Order{Side::Sell, "USDJPY", 1.0, 0, 0, -5, "vq-" + std::string(kId)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string hand_out = "@" + std::string(kId) + "|" + bridge::command_wire_line(row.sent, kId);
        const auto parts = split_hand_out(hand_out);
        ASSERT_TRUE(parts);
        EXPECT_EQ(parts->id, kId);
        const auto read = parse_command_line(parts->line);
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_EQ(*read, row.read);
        EXPECT_EQ(command_keyword(*read), parts->line.substr(0, parts->line.find('|')));
    }
}

TEST(EaSimCommandLine, RefusesLinesItCannotRun) {
    struct Row {
        std::string line;
        std::string code;
        std::string message;
    };
    const std::vector<Row> rows = {
        {"PING|1", "UNKNOWN_ACTION", "unknown command `PING`"},
        {"", "UNKNOWN_ACTION", "unknown command ``"},
        {"BARS|EURUSD|H1", "INVALID_PARAMS", "BARS has no count"},
        {"BARS|EURUSD|H1|-5", "INVALID_PARAMS", "BARS has an unreadable count `-5`"},
        {"BUY|EURUSD|lots|0|0|0|c", "INVALID_PARAMS", "BUY has an unreadable lots `lots`"},
        {"SELL|EURUSD|0.1|0|0|0.5|c", "INVALID_PARAMS", "SELL has an unreadable magic number `0.5`"},
        {"MODIFY|12|nan|-1", "INVALID_PARAMS", "MODIFY has an unreadable stop `nan`"},
        {"SNAPSHOT|EURUSD|GUESS|1", "INVALID_PARAMS", "SNAPSHOT has an unknown probe `GUESS`"},
        {"CLOSEALL|ALL|SOME|0|0|0|1", "INVALID_PARAMS", "CLOSEALL has an unknown scope `SOME`"},
        {"SYMBOLS|0|4294967296", "INVALID_PARAMS", "SYMBOLS has an unreadable count `4294967296`"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        const auto read = parse_command_line(row.line);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().code, row.code);
        EXPECT_EQ(read.error().message, row.message);
    }
}

TEST(EaSimCommandLine, HandOutNeedsAnIdAndALine) {
    EXPECT_FALSE(split_hand_out(""));
    EXPECT_FALSE(split_hand_out("ACCOUNT"));
    EXPECT_FALSE(split_hand_out("@|ACCOUNT"));
    EXPECT_FALSE(split_hand_out("@17"));
    const auto parts = split_hand_out("@17|CLOSEALL|ALL|OPEN|0|0|0|17");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->id, "17");
    EXPECT_EQ(parts->line, "CLOSEALL|ALL|OPEN|0|0|0|17");
}

TEST(EaSimCommandLine, NamesTheSymbolOfACommand) {
    EXPECT_EQ(named_symbol(Quote{"EURUSD"}), "EURUSD");
    EXPECT_EQ(named_symbol(Snapshot{"*", probe::Modify{1, 1.0}}), std::nullopt);
    EXPECT_EQ(named_symbol(Positions{PositionFilter::All, std::nullopt}), std::nullopt);
    EXPECT_EQ(named_symbol(Account{}), std::nullopt);
}

}  // namespace
}  // namespace vostrel::ea_sim
