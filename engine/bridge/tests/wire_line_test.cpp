#include "engine/bridge/wire_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace vostrel::bridge {
namespace {

using namespace std::string_literals;

std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(WireText, DropsWhatCouldBreakALineThenTrims) {
    struct Row {
        std::string in;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {" EUR|USD\t", "EURUSD"},
        {"\"EUR@USD\"", "EURUSD"},
        {"EUR\nUSD\r", "EURUSD"},
        {"A\0B"s, "AB"},
        {"A\x7f" "B", "AB"},
        {"A\u0080B\u009fC", "ABC"},             // C1 controls are two bytes in UTF-8
        {"\u00a0EUR USD\u3000", "EUR USD"},     // Unicode white space at the ends only
        {"  | @ \" \t ", ""},
        {"Ünïcødé €", "Ünïcødé €"},
        {"A\xff" "B", "A\uFFFDB"},              // ill-formed bytes become U+FFFD
        {"", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(wire_text(row.in), row.expected) << row.in;
}

TEST(CommandWireLine, EveryKindWritesItsFields) {
    using namespace request;
    struct Row {
        EaRequest request;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {Account{}, "ACCOUNT"},
        {Positions{PositionFilter::All, "EURUSD"}, "POSITIONS|EURUSD"},
        {Positions{PositionFilter::Open, std::nullopt}, "POSITIONSOPEN|ALL"},
        {Positions{PositionFilter::Pending, std::nullopt}, "POSITIONSPENDING|ALL"},
        {Quote{"EURUSD"}, "QUOTE|EURUSD"},
        {Quote{" | \t"}, "QUOTE|"},
        {Bars{"EURUSD", "M15", 200, 0}, "BARS|EURUSD|M15|200"},
        {Bars{"GBPUSD", "H1", 500, 500}, "BARS|GBPUSD|H1|500|500"},
        {Bars{"EURUSD", "M1", 10, 1}, "BARS|EURUSD|M1|10|1"},
        {Snapshot{"EURUSD", probe::Plain{}}, "SNAPSHOT|EURUSD"},
        {Snapshot{"EURUSD", probe::Order{Side::Sell, 0.123456, 150}},
         "SNAPSHOT|EURUSD|ORDER|SELL|0.12346|150"},
        {Snapshot{"XAUUSD", probe::Modify{-7, 1.5}}, "SNAPSHOT|XAUUSD|MODIFY|-7|1.5"},
        {History{30, std::nullopt}, "HISTORY|30|ALL"},
        {History{7, "EURUSD"}, "HISTORY|7|EURUSD"},
        {Symbols{100, 50}, "SYMBOLS|100|50"},
        {Ticks{"EURUSD", 4294967295u, 0}, "TICKS|EURUSD|4294967295|0"},
        {Unticks{std::nullopt}, "UNTICKS|ALL"},
        {Unticks{"EUR|USD"}, "UNTICKS|EURUSD"},
        {CloseAll{std::nullopt, CloseScope::Open, 0.0, 0.0, 0}, "CLOSEALL|ALL|OPEN|0|0|0|1700000000000042"},
        {CloseAll{"EURUSD", CloseScope::Pending, 2.5, -0.000001, -9}, "CLOSEALL|EURUSD|PENDING|2.5|0|-9|1700000000000042"},
        {CloseAll{std::nullopt, CloseScope::All, 1e9, 0.25, 1}, "CLOSEALL|ALL|ALL|1000000000|0.25|1|1700000000000042"},
        {Modify{123, 1.0875, std::nullopt}, "MODIFY|123|1.0875|-1"},
        {Modify{123, std::nullopt, std::nullopt}, "MODIFY|123|-1|-1"},
        {Modify{123, 0.0, 1.2}, "MODIFY|123|0|1.2"},
        {ClosePartial{-5, 0.000001}, "CLOSEPARTIAL|-5|0"},
        {ClosePartial{9223372036854775807, 2.0}, "CLOSEPARTIAL|9223372036854775807|2"},
        {Order{Side::Buy, "EURUSD", 0.1, 150, 300, 0, std::nullopt},
         "BUY|EURUSD|0.1|150|300|0|vq-1700000000000042"},
        {Order{Side::Sell, " EUR|USD\t", 12.5, 0, 0, -42, "my note"}, "SELL|EURUSD|12.5|0|0|-42|my note"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(command_wire_line(row.request, "1700000000000042"), row.expected) << row.expected;
    }
}

TEST(CommandWireLine, CloseAllEndsWithTheIdEvenWhenItIsEmpty) {
    EXPECT_EQ(command_wire_line(request::CloseAll{}, ""), "CLOSEALL|ALL|ALL|0|0|0|");
}

TEST(CommandWireLine, OrderCommentIsCleanedThenCutToThirtyOneCharacters) {
    const std::string forty(40, 'c');
    struct Row {
        std::optional<std::string> comment;
        std::string id;
        std::string expected_comment;
    };
    const std::vector<Row> rows = {
        {forty, "1", std::string(31, 'c')},
        // Dropped characters do not count towards the 31.
        {"@\"" + std::string(30, 'a') + "@b\"c", "1", std::string(30, 'a') + "b"},
        // Characters, not bytes: 35 two-byte letters keep 31 letters.
        {repeat("é", 35), "1", repeat("é", 31)},
        // A comment that cleans to nothing is still the trader's comment.
        {" |\t", "1", ""},
        {"", "1", ""},
        {std::nullopt, "17000000000001234", "vq-17000000000001234"},
        {std::nullopt, std::string(40, '9'), "vq-" + std::string(28, '9')},
    };
    for (const auto& row : rows) {
        const request::Order order{Side::Buy, "EURUSD", 1.0, 0, 0, 0, row.comment};
        EXPECT_EQ(command_wire_line(order, row.id), "BUY|EURUSD|1|0|0|0|" + row.expected_comment)
            << row.comment.value_or("(none)");
    }
}

TEST(CommandWording, OrdersAndStopChangesAreDescribedOthersByKeyword) {
    using namespace request;
    struct Row {
        EaRequest request;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {Order{Side::Buy, "EURUSD", 0.1, 0, 0, 0, std::nullopt}, "BUY 0.10 EURUSD"},
        // The symbol is trimmed but not cleaned.
        {Order{Side::Sell, " EUR|USD ", 2.5, 0, 0, 0, std::nullopt}, "SELL 2.50 EUR|USD"},
        {Modify{123, 1.0875, std::nullopt}, "moving the stop of ticket #123 to 1.0875"},
        {Modify{123, 0.1 + 0.2, std::nullopt}, "moving the stop of ticket #123 to 0.30000000000000004"},
        {Modify{123, 0.0, 1.2}, "removing the stop of ticket #123"},
        {Modify{123, 0.000009, std::nullopt}, "removing the stop of ticket #123"},
        {Modify{-4, std::nullopt, 1.2}, "changing ticket #-4"},
        {Account{}, "ACCOUNT"},
        {Positions{PositionFilter::All, "EURUSD"}, "POSITIONS"},
        {Positions{PositionFilter::Open, std::nullopt}, "POSITIONSOPEN"},
        {Positions{PositionFilter::Pending, std::nullopt}, "POSITIONSPENDING"},
        {Quote{"X"}, "QUOTE"},
        {Bars{"X", "H1", 1, 0}, "BARS"},
        {Snapshot{"X", probe::Order{Side::Buy, 1.0, 10}}, "SNAPSHOT"},
        {History{1, std::nullopt}, "HISTORY"},
        {Symbols{0, 10}, "SYMBOLS"},
        {Ticks{"X", 1, 2}, "TICKS"},
        {Unticks{}, "UNTICKS"},
        {CloseAll{}, "CLOSEALL"},
        {ClosePartial{1, 0.5}, "CLOSEPARTIAL"},
    };
    for (const auto& row : rows) EXPECT_EQ(command_wording(row.request), row.expected) << row.expected;
}

}  // namespace
}  // namespace vostrel::bridge
