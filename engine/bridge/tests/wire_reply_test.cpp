#include "engine/bridge/wire_reply.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vostrel::bridge {
namespace {

using namespace std::string_literals;
using Reason = ReplyParseError::Reason;

Ack parsed(std::string_view line) {
    auto ack = parse_reply_line(line);
    EXPECT_TRUE(ack.has_value()) << line << ": " << (ack ? "" : ack.error().text());
    return ack.value_or(Ack{});
}

TEST(ParseReplyLine, TextsThatAreNoReplyNameTheirFault) {
    struct Row {
        std::string line;
        ReplyParseError expected;
        std::string text;
    };
    const std::vector<Row> rows = {
        {"", {Reason::Empty, ""}, "empty payload"},
        {" \t\0\r\n\0 \u3000"s, {Reason::Empty, ""}, "empty payload"},
        {"ok|ACCOUNT", {Reason::BadStatus, "ok"}, "payload must start with OK or ERR, got `ok`"},
        {"|OK|ACCOUNT", {Reason::BadStatus, ""}, "payload must start with OK or ERR, got ``"},
        {"OKAY", {Reason::BadStatus, "OKAY"}, "payload must start with OK or ERR, got `OKAY`"},
        {"OK", {Reason::NoKind, ""}, "payload has no kind/code"},
        {"\0 ERR \0"s, {Reason::NoKind, ""}, "payload has no kind/code"},
    };
    for (const auto& row : rows) {
        const auto result = parse_reply_line(row.line);
        ASSERT_FALSE(result.has_value()) << row.line;
        EXPECT_EQ(result.error(), row.expected) << row.line;
        EXPECT_EQ(result.error().text(), row.text);
    }
}

Ack ok(std::string kind, ReplyFields fields = {}, std::vector<ReplyFields> records = {},
       std::optional<std::string> req_id = std::nullopt) {
    Ack ack;
    ack.kind = std::move(kind);
    ack.fields = std::move(fields);
    ack.records = std::move(records);
    ack.req_id = std::move(req_id);
    return ack;
}

Ack err(std::string code, std::optional<std::string> detail, ReplyFields fields = {},
        std::optional<std::string> req_id = std::nullopt) {
    Ack ack = ok(std::move(code), std::move(fields), {}, std::move(req_id));
    ack.is_err = true;
    ack.detail = std::move(detail);
    return ack;
}

TEST(ParseReplyLine, GrammarCases) {
    struct Row {
        std::string line;
        Ack expected;  // its raw line is the row's line
    };
    const std::vector<Row> rows = {
        {"OK|ACCOUNT|EQUITY|1000|BALANCE", ok("ACCOUNT", {{"EQUITY", "1000"}, {"BALANCE", ""}})},
        // Empty tokens are tokens: a key with an empty value, an empty key.
        {"OK|X|A||B|2||3", ok("X", {{"A", ""}, {"B", "2"}, {"", "3"}})},
        {"OK|", ok("")},
        {"OK|POSITIONS|COUNT|2|REC|TICKET|1|REC|TICKET|2|QUOTE|x",
         ok("POSITIONS", {{"COUNT", "2"}}, {{{"TICKET", "1"}}, {{"TICKET", "2"}, {"QUOTE", "x"}}})},
        // Sections only in a SNAPSHOT reply and only before the first record.
        {"OK|SNAPSHOT|ACCOUNT|7|QUOTE|BID|1.1|POSITIONS|COUNT|0",
         ok("SNAPSHOT", {{"ACCOUNT", "7"}, {"QUOTE.BID", "1.1"}, {"POSITIONS.COUNT", "0"}})},
        {"OK|SNAPSHOT|QUOTE|POSITIONS|COUNT|1|REC|QUOTE|q|POSITIONS|p",
         ok("SNAPSHOT", {{"POSITIONS.COUNT", "1"}}, {{{"QUOTE", "q"}, {"POSITIONS", "p"}}})},
        {"OK|POSITIONS|QUOTE|1", ok("POSITIONS", {{"QUOTE", "1"}})},
        // A "REC" in a value's place is a value.
        {"OK|X|K|REC|L|1", ok("X", {{"K", "REC"}, {"L", "1"}})},
        {"OK|ORDER|REQ_ID|5|REQ_ID|6", ok("ORDER", {}, {}, "6")},
        {"OK|HISTORY|REC|REQ_ID|9|A|1", ok("HISTORY", {}, {{{"A", "1"}}}, "9")},
        {"OK|X|REQ_ID", ok("X", {}, {}, "")},
        {"OK|X|K|1|K|2", ok("X", {{"K", "2"}})},
        {"OK|X|REC|K|1|K|2", ok("X", {}, {{{"K", "2"}}})},
        {"OK|X|REC|REC", ok("X", {}, {{}, {}})},
        // The legacy order reply reads from its TICKET token on.
        {"OK|TICKET|123|DEAL|456", ok("ORDER", {{"TICKET", "123"}, {"DEAL", "456"}})},
        {"ERR|TICKET|7", err("TICKET", "7")},
        {"ERR|CODE", err("CODE", std::nullopt)},
        {"ERR|CODE|busy", err("CODE", "busy")},
        {"ERR|CODE|REQ_ID|7", err("CODE", std::nullopt, {}, "7")},
        {"ERR|CODE|K|V", err("CODE", std::nullopt, {{"K", "V"}})},
        {"ERR|130|invalid stops|REQ_ID|7", err("130", "invalid stops", {}, "7")},
        {"ERR|CODE||K|V", err("CODE", "", {{"K", "V"}})},
    };
    for (auto row : rows) {
        row.expected.raw = row.line;
        EXPECT_EQ(parsed(row.line), row.expected) << row.line;
    }
}

TEST(ParseReplyLine, PaddingGoesInnerBlanksStay) {
    Ack expected = ok(" A ", {{" b", ""}});
    expected.raw = "OK| A | b";
    EXPECT_EQ(parsed("\0\t OK| A | b \r\n\0"s), expected);
}

TEST(ParseReplyLine, FieldsAreOrderedByBytes) {
    const Ack ack = parsed("OK|X|b|1|\xc3\xa9|2|B|3|a|4");
    std::vector<std::string> keys;
    for (const auto& [key, value] : ack.fields) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "b", "\xc3\xa9"}));
}

TEST(ParseFillFields, ReadsFillsAndFallsBackToTheRequestedLots) {
    struct Row {
        std::string line;
        double requested;
        Fill expected;
    };
    const std::vector<Row> rows = {
        {"OK|ORDER", 0.5, {{}, {}, 0.5, 0.0, FillState::NotReported}},
        {"OK|ORDER|TICKET| 42 |DEAL| 77 |FILL_STATE|FILLED|LOTS|1",
         0.5, {42, "77", 1.0, 0.0, FillState::Filled}},
        {"OK|TICKET|0|DEAL|0", 1.0, {{}, {}, 1.0, 0.0, FillState::NotReported}},
        {"OK|ORDER|TICKET|-5|DEAL|", 1.0, {{}, {}, 1.0, 0.0, FillState::NotReported}},
        {"OK|ORDER|TICKET|12x|DEAL|  ", 1.0, {{}, {}, 1.0, 0.0, FillState::NotReported}},
        {"OK|ORDER|TICKET|99999999999999999999", 1.0, {{}, {}, 1.0, 0.0, FillState::NotReported}},
        // LOTS as sent: blanks, words, negatives and infinities fall back.
        {"OK|ORDER|LOTS|abc", 0.3, {{}, {}, 0.3, 0.0, FillState::NotReported}},
        {"OK|ORDER|LOTS|-1", 0.3, {{}, {}, 0.3, 0.0, FillState::NotReported}},
        {"OK|ORDER|LOTS| 2", 0.3, {{}, {}, 0.3, 0.0, FillState::NotReported}},
        {"OK|ORDER|LOTS|inf", 0.3, {{}, {}, 0.3, 0.0, FillState::NotReported}},
        {"OK|ORDER|LOTS|0", 0.3, {{}, {}, 0.0, 0.0, FillState::NotReported}},
        {"OK|ORDER|FILL_STATE|filled|LOTS|2", 0.3, {{}, {}, 2.0, 0.0, FillState::NotReported}},
        {"OK|ORDER|FILL_STATE| FILLED|LOTS|2", 0.3, {{}, {}, 2.0, 0.0, FillState::NotReported}},
        {"OK|ORDER|FILL_STATE|PLACED|LOTS|1|REMAINING_LOTS|0",
         0.3, {{}, {}, 0.0, 1.0, FillState::Placed}},
        {"OK|ORDER|FILL_STATE|PLACED|LOTS|1|REMAINING_LOTS|0.7",
         0.3, {{}, {}, 0.0, 0.7, FillState::Placed}},
        {"OK|ORDER|FILL_STATE|PLACED", 0.3, {{}, {}, 0.0, 0.3, FillState::Placed}},
        {"OK|ORDER|FILL_STATE|PARTIAL|LOTS|1|FILLED_LOTS|0.4|REMAINING_LOTS|0",
         0.3, {{}, {}, 0.4, 0.0, FillState::Partial}},
        {"OK|ORDER|FILL_STATE|PARTIAL|LOTS|1|FILLED_LOTS|0.4",
         0.3, {{}, {}, 0.4, 0.6, FillState::Partial}},
        {"OK|ORDER|FILL_STATE|PARTIAL|LOTS|1|FILLED_LOTS|0|REMAINING_LOTS|-1",
         0.3, {{}, {}, 1.0, 0.0, FillState::Partial}},
        {"OK|ORDER|FILL_STATE|FILLED|FILLED_LOTS|2", 0.5, {{}, {}, 2.0, 0.0, FillState::Filled}},
        {"OK|ORDER|FILL_STATE|FILLED|FILLED_LOTS|nan|REMAINING_LOTS|0.25",
         0.5, {{}, {}, 0.5, 0.25, FillState::Filled}},
    };
    for (const auto& row : rows) {
        const auto fill = parse_fill_fields(parsed(row.line), row.requested);
        ASSERT_TRUE(fill.has_value()) << row.line;
        EXPECT_EQ(fill->ticket, row.expected.ticket) << row.line;
        EXPECT_EQ(fill->deal, row.expected.deal) << row.line;
        EXPECT_EQ(fill->state, row.expected.state) << row.line;
        EXPECT_DOUBLE_EQ(fill->filled_lots, row.expected.filled_lots) << row.line;
        EXPECT_DOUBLE_EQ(fill->remaining_lots, row.expected.remaining_lots) << row.line;
    }
}

TEST(ParseFillFields, AnErrReplyHasNoFill) {
    EXPECT_EQ(parse_fill_fields(parsed("ERR|OFF_QUOTES|no price|TICKET|5|FILL_STATE|FILLED"), 1.0),
              std::nullopt);
}

TEST(ReplyFillValue, ReportsOnlyWhatTheReplySaysWasFilled) {
    struct Row {
        std::string line;
        std::optional<double> expected;
    };
    const std::vector<Row> rows = {
        {"OK|ORDER|FILL_STATE|FILLED|FILLED_LOTS|0.3", 0.3},
        {"OK|ORDER|FILL_STATE|PARTIAL|FILLED_LOTS|0.1", 0.1},
        {"OK|ORDER|FILL_STATE|FILLED|FILLED_LOTS|0", std::nullopt},
        {"OK|ORDER|FILL_STATE|FILLED|FILLED_LOTS| 0.3", std::nullopt},
        {"OK|ORDER|FILL_STATE|FILLED|FILLED_LOTS|inf", std::nullopt},
        {"OK|ORDER|FILL_STATE|FILLED", std::nullopt},
        {"OK|ORDER|FILLED_LOTS|0.3", std::nullopt},
        {"OK|ORDER|FILL_STATE|PLACED|FILLED_LOTS|0.3", 0.0},
        {"OK|ORDER|FILL_STATE|WHATEVER|FILLED_LOTS|0.3", 0.3},
    };
    for (const auto& row : rows) EXPECT_EQ(reply_fill_value(parsed(row.line).fields), row.expected) << row.line;
}

}  // namespace
}  // namespace vostrel::bridge
