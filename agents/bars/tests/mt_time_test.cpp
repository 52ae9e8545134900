#include "agents/bars/mt_time.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "agents/history/app_kv.hpp"

namespace vostrel::bars {
namespace {

struct ParseRow {
    std::string text;
    std::optional<std::int64_t> seconds;
};

TEST(MtTime, ReadsTheTerminalsStatementAndIsoForms) {
    const std::vector<ParseRow> rows = {
        {"2024.03.05 14:30:15", 1709649015},
        {"2024-03-05 14:30:15", 1709649015},
        {"2024-03-05T14:30:15", 1709649015},
        {" 2024.03.05 14:30 ", 1709649000},
        {"\u00a02024.03.05 14:30\t", 1709649000},  // Unicode white space is trimmed
        {"2024.03.05", 1709596800},
        {"2024.3.5 9:5", 1709629500},
        {"2024.03.05 23:59:60", 1709683199},  // a leap second reads as the second before
        {"1969.12.31 23:59", -60},
        {"2024.02.29", 1709164800},
        {"0.01.01", -62167219200},  // one-digit year
        // Not times: fractions, zones, impossible fields, stray text.
        {"2024-03-05T14:30:15.250", std::nullopt},
        {"2024-03-05T14:30:15Z", std::nullopt},
        {"2024-03-05T14:30:15+02:00", std::nullopt},
        {"2024.02.30", std::nullopt},
        {"2023.02.29", std::nullopt},
        {"2024.13.01", std::nullopt},
        {"2024.03.05 24:00", std::nullopt},
        {"2024.03.05 12:60", std::nullopt},
        {"2024.03.05 12:00:61", std::nullopt},
        {"2024.003.05", std::nullopt},
        {"12024.03.05", std::nullopt},
        {"2024.03.05  14:30", std::nullopt},
        {"2024.03.05 14", std::nullopt},
        {"2024.03.05 14:30:", std::nullopt},
        {"2024/03/05", std::nullopt},
        {"2024.03.05t14:30", std::nullopt},  // only an upper-case T separates
        {"", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(parse_mt_datetime(row.text), row.seconds) << row.text;
}

TEST(MtTime, WritesTheMinuteAndRoundTripsWhatItReads) {
    EXPECT_EQ(format_mt_time(1709649000), "2024.03.05 14:30");
    EXPECT_EQ(format_mt_time(1709649059), "2024.03.05 14:30");
    EXPECT_EQ(format_mt_time(0), "1970.01.01 00:00");
    EXPECT_EQ(format_mt_time(-60), "1969.12.31 23:59");
    EXPECT_EQ(format_mt_time(-1), "1969.12.31 23:59");
    EXPECT_EQ(format_mt_time(253402300799), "9999.12.31 23:59");
    EXPECT_EQ(format_mt_time(253402300800), "");
    EXPECT_EQ(format_mt_time(INT64_MIN), "");
    EXPECT_EQ(format_mt_time(INT64_MAX), "");
    for (const char* text : {"2024.03.05 14:30", "1969.12.31 23:59", "2000.02.29 00:00", "0000.01.01 00:00"}) {
        const auto seconds = parse_mt_datetime(text);
        ASSERT_TRUE(seconds) << text;
        EXPECT_EQ(format_mt_time(*seconds), text);
    }
}

TEST(MtTime, KnowsTheEightTimeframesWholeAndInAnyAsciiCase) {
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> rows = {
        {"M1", 60},         {"m5", 300},         {"M15", 900},        {"m15", 900},       {"M30", 1800},
        {"H1", 3600},       {"h4", 14400},       {"D1", 86400},       {"w1", 604800},     {"", std::nullopt},
        {"M2", std::nullopt}, {"H12", std::nullopt}, {"D", std::nullopt}, {"MN1", std::nullopt},
        {" M15", std::nullopt}, {"M15 ", std::nullopt}, {"M1X", std::nullopt},
    };
    for (const auto& [code, seconds] : rows) EXPECT_EQ(timeframe_secs(code), seconds) << "'" << code << "'";
}

TEST(MtTime, ReadsTheStoredBrokerOffsetOnlyAsAWholeSignedNumber) {
    auto opened = sql::Connection::open(":memory:");
    ASSERT_TRUE(opened);
    ASSERT_TRUE(opened->exec("CREATE TABLE app_kv (k TEXT PRIMARY KEY, v TEXT NOT NULL);"));
    history::HistoryStore store(std::move(*opened));

    EXPECT_EQ(broker_offset_secs(store), std::nullopt);  // never stored
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> rows = {
        {"7200", 7200},
        {"+7200", 7200},
        {"-3600", -3600},
        {"0", 0},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {" 7200", std::nullopt},
        {"7200 ", std::nullopt},
        {"7200.0", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {"0x10", std::nullopt},
    };
    for (const auto& [text, offset] : rows) {
        history::app_kv_set(store, "broker_offset_s", text);
        EXPECT_EQ(broker_offset_secs(store), offset) << "'" << text << "'";
    }
}

}  // namespace
}  // namespace vostrel::bars
