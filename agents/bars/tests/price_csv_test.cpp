#include "agents/bars/price_csv.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vostrel::bars {
namespace {

std::vector<std::string> times_of(const PriceFile& file) {
    std::vector<std::string> times;
    for (const Bar& bar : file.bars) times.push_back(bar.time);
    return times;
}

TEST(PriceCsv, SplitsAtEveryDelimiterAndStripsQuotes) {
    struct Row {
        std::string line;
        char delimiter;
        std::vector<std::string_view> fields;
    };
    const std::vector<Row> rows = {
        {"a, b ,c", ',', {"a", "b", "c"}},
        {"\"1,5\",2", ',', {"1", "5", "2"}},          // quotes do not protect a delimiter
        {"\"\"x\"\" ; \" y \"", ';', {"x", " y "}},  // all quotes at the ends, no second trim
        {"a\tb\t", '\t', {"a", "b", ""}},             // a trailing delimiter gives an empty field
        {"single", ',', {"single"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(split_csv_fields(row.line, row.delimiter), row.fields);
    }
}

TEST(PriceCsv, FindsTheLeftmostHeaderColumnByNormalisedName) {
    const std::vector<std::string_view> header = {"<DATE>", "Close_adj", "Adj Close", "Close", "<TICKVOL>", "<VOL>"};
    const std::vector<std::string_view> close = {"close"};
    const std::vector<std::string_view> adj = {"adj"};
    const std::vector<std::string_view> volume = {"tickvol", "volume", "vol"};
    const std::vector<std::string_view> none;
    EXPECT_EQ(find_header_column(header, close, adj), 3u);
    EXPECT_EQ(find_header_column(header, close, none), 1u);
    EXPECT_EQ(find_header_column(header, volume, none), 4u);
    EXPECT_EQ(find_header_column(header, std::vector<std::string_view>{"open"}, none), std::nullopt);
}

// Each file, the bars' times it gives (oldest first) and the first bar's values.
struct FileRow {
    std::string name;
    std::string content;
    std::vector<std::string> times;
    Bar first;
    std::uint32_t digits;
};

TEST(PriceCsv, ReadsTheCommonLayouts) {
    const std::vector<FileRow> rows = {
        {"MetaTrader export",
         "<DATE>\t<TIME>\t<OPEN>\t<HIGH>\t<LOW>\t<CLOSE>\t<TICKVOL>\t<VOL>\t<SPREAD>\r\n"
         "2024.01.05\t10:00:00\t1.10000\t1.10100\t1.09900\t1.10050\t120\t7\t3\r\n"
         "2024.01.05\t10:01:00\t1.10050\t1.10060\t1.10000\t1.10010\t80\t0\t3\r\n",
         {"2024.01.05 10:00", "2024.01.05 10:01"},
         {"2024.01.05 10:00", 1.1, 1.101, 1.099, 1.1005, 120},
         5},
        {"headerless with a time field",
         "2024.01.05,10:00,1.1000,1.1010,1.0990,1.1005,120\n",
         {"2024.01.05 10:00"},
         {"2024.01.05 10:00", 1.1, 1.101, 1.099, 1.1005, 120},
         4},
        {"headerless with the time in the date field, no volume",
         "2024.01.05 10:00,1.1,1.2,1.0,1.15\n",
         {"2024.01.05 10:00"},
         {"2024.01.05 10:00", 1.1, 1.2, 1.0, 1.15, 0},
         2},
        {"Gmt time, day first with fractions",
         "Gmt time,Open,High,Low,Close,Volume\n05.01.2024 10:00:00.000,1.1,1.2,1.0,1.12345,5\n",
         {"2024.01.05 10:00"},
         {"2024.01.05 10:00", 1.1, 1.2, 1.0, 1.12345, 5},
         5},
        {"separate Date and Time columns",
         "Date;Time;Open;High;Low;Close\n2024-01-05;10:00;1;2;0.5;1.5\n",
         {"2024.01.05 10:00"},
         {"2024.01.05 10:00", 1, 2, 0.5, 1.5, 0},
         1},
        {"Timestamp column with Unix seconds and milliseconds",
         "Timestamp,Open,High,Low,Close\n1704448800000,1,2,0.5,1.5\n1704448830,9,9,9,9\n1704452400,1,2,0.5,1.5\n",
         {"2024.01.05 10:00", "2024.01.05 11:00"},
         {"2024.01.05 10:00", 1, 2, 0.5, 1.5, 0},
         1},
        {"digits-only date column is a Unix time",
         "Date,Open,High,Low,Close\n20240105,1,2,0.5,1.5\n",
         {"1970.08.23 06:15"},
         {"1970.08.23 06:15", 1, 2, 0.5, 1.5, 0},
         1},
        {"the largest seconds value",
         "100000000000,1,2,0.5,1.5\n",
         {"5138.11.16 09:46"},
         {"5138.11.16 09:46", 1, 2, 0.5, 1.5, 0},
         1},
        {"slashes read day first",
         "Date,Open,High,Low,Close\n01/05/2024,1,2,0.5,1.5\n",
         {"2024.05.01 00:00"},
         {"2024.05.01 00:00", 1, 2, 0.5, 1.5, 0},
         1},
        {"quoted fields, blanks inside numbers, exponent and sign",
         "\"Date\",\"Open\",\"High\",\"Low\",\"Close\",\"Volume\"\n"
         "\"2024.01.05 10:00\",\"+1 000.5\",\"1.1e3\",\"1e2\",\"1000.123\",\" 1 2 \"\n",
         {"2024.01.05 10:00"},
         {"2024.01.05 10:00", 1000.5, 1100, 100, 1000.123, 12},
         3},
        {"descending file, repeated time keeps the earlier line",
         "2024.01.05 12:00,3,3,3,3\n2024.01.05 10:00,1,1,1,1\n2024.01.05 10:00,2,2,2,2\n",
         {"2024.01.05 10:00", "2024.01.05 12:00"},
         {"2024.01.05 10:00", 1, 1, 1, 1, 0},
         0},
        {"digits capped at six",
         "2024.01.05 10:00,1,2,0.5,1.23456789\n",
         {"2024.01.05 10:00"},
         {"2024.01.05 10:00", 1, 2, 0.5, 1.23456789, 0},
         6},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = parse_price_csv(row.content);
        ASSERT_TRUE(file) << file.error().message;
        EXPECT_EQ(times_of(*file), row.times);
        EXPECT_EQ(file->bars.front(), row.first);
        EXPECT_EQ(file->digits, row.digits);
    }
}

TEST(PriceCsv, SkipsBadRowsButKeepsTheGoodOnes) {
    // High below low, open 0, negative open, NaN and infinite prices and a
    // decimal comma are each skipped; an unreadable volume only becomes 0.
    const std::string content =
        "Date,Open,High,Low,Close,Volume\n"
        "2024.01.05 10:00,1,0.5,2,1,1\n"
        "2024.01.05 10:01,0,2,0.5,1,1\n"
        "2024.01.05 10:02,-1,2,0.5,1,1\n"
        "2024.01.05 10:03,1,2,0.5,NaN,1\n"
        "2024.01.05 10:04,1,inf,0.5,1,1\n"
        "2024.01.05 10:05,1,2,0.5,1e999,1\n"
        "2024.01.05 10:06,1,2,0.5,1.5,lots\n"
        "2024.01.05 10:07,1,2,0.5,1.5,-4\n"
        "2024.13.05 10:08,1,2,0.5,1.5,1\n"
        "2024.01.05 10:09,1,2,0.5\n";
    const auto file = parse_price_csv(content);
    ASSERT_TRUE(file) << file.error().message;
    EXPECT_EQ(times_of(*file), (std::vector<std::string>{"2024.01.05 10:06", "2024.01.05 10:07"}));
    EXPECT_EQ(file->bars[0].volume, 0.0);
    EXPECT_EQ(file->bars[1].volume, 0.0);
}

TEST(PriceCsv, FailsWithTheReasonForTheTrader) {
    const std::string expected_columns = "Expected columns: date[, time], open, high, low, close[, volume].";
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"", "the file is empty"},
        {" \r\n\t\n\n", "the file is empty"},
        {"Symbol,Open,High,Low,Close\n", "no date column in the header"},
        {"Date,High,Low,Close\n", "no Open column"},
        {"Date,Open,Low,Close\n", "no High column"},
        {"Date,Open,High,Close\n", "no Low column"},
        {"Date,Open,High,Low,Close_adj\n", "no Close column"},
        {"Date,Open,High,Low,Close\n", "no bars could be read (0 lines skipped). " + expected_columns},
        {"Date;Open;High;Low;Close\n2024.01.05;1,1;1,2;1,0;1,1\n2024.01.06;1,1;1,2;1,0;1,1\n",
         "no bars could be read (2 lines skipped). " + expected_columns},
        // One field without a delimiter picks the tab; a digit makes it a data row.
        {"20240105\n", "no bars could be read (1 line skipped). " + expected_columns},
    };
    for (const auto& [content, message] : rows) {
        SCOPED_TRACE(content);
        const auto file = parse_price_csv(content);
        ASSERT_FALSE(file);
        EXPECT_EQ(file.error().message, message);
    }
}

TEST(PriceCsv, DelimiterComesFromTheFirstLineCounts) {
    // A tie of commas and semicolons goes to ';' and a tie with tabs to the tab:
    // the header only reads when split with the chosen delimiter.
    const std::vector<std::string> contents = {
        "Date;Open;High;Low;Close,x,y,z,w\n2024.01.05;1;2;0.5;1.5\n",
        "Date\tOpen\tHigh\tLow\tClose;a;b;c;d\n2024.01.05\t1\t2\t0.5\t1.5\n",
        "Date,Open,High,Low,Close;a;b;c\n2024.01.05,1,2,0.5,1.5\n",
    };
    for (const auto& content : contents) {
        SCOPED_TRACE(content);
        const auto file = parse_price_csv(content);
        ASSERT_TRUE(file) << file.error().message;
        EXPECT_EQ(file->bars.size(), 1u);
    }
}

}  // namespace
}  // namespace vostrel::bars
