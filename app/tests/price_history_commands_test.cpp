#include "app/price_history_commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "agents/bars/bar_store.hpp"
#include "agents/bars/tests/bar_test_store.hpp"
#include "agents/bars/tests/fake_terminal.hpp"

namespace vostrel::app {
namespace {

using bars::testing::bar;

const std::string kCsv =
    "Date,Time,Open,High,Low,Close,Volume\n"
    "2024.01.05,10:00,1.1000,1.1010,1.0990,1.1005,120\n"
    "2024.01.05,11:00,1.1005,1.1020,1.1000,1.1015,0\n";

class PriceHistoryCommands : public ::testing::Test {
protected:
    history::SharedHistoryStore store = bars::testing::memory_history_store();
    bars::testing::FakeTerminal terminal;
    bars::ToolsBusy tools_busy;
    std::vector<nlohmann::json> events;
    bars::EventSink emit = [this](std::string_view event, const nlohmann::json& payload) {
        EXPECT_EQ(event, "tools-progress");
        events.push_back(payload);
    };

    Result<AnswerJson> download(std::vector<std::string> symbols, std::vector<std::string> timeframes,
                                std::uint64_t count) {
        return history_download(terminal.requests(), *store, tools_busy, emit, symbols, timeframes, count);
    }
};

TEST_F(PriceHistoryCommands, ImportNormalisesTheSeriesAndAnswersTheFilesOwnRange) {
    ASSERT_TRUE(bars::import_bars(*store, "EURUSD", "H1", 5, bars::kSourceMetaTrader,
                                  {bar("2024.01.05 09:00", 1, 1, 1, 1), bar("2024.01.05 12:00", 1, 1, 1, 1)}));
    auto imported = history_import(*store, " eurusd ", "h1", kCsv, std::nullopt);
    ASSERT_TRUE(imported) << imported.error().message;
    EXPECT_EQ(imported->dump(), R"({"imported":2,"first":"2024.01.05 10:00","last":"2024.01.05 11:00","digits":4})");
    EXPECT_EQ(bars::count_bars(*store, "EURUSD", "H1"), 4u);

    EXPECT_EQ(history_import(*store, "EURUSD", "H1", kCsv, 3)->at("digits"), 3);
    EXPECT_EQ(bars::bar_series_digits(*store, "EURUSD", "H1"), 5u);  // the series keeps its larger digits
}

TEST_F(PriceHistoryCommands, ImportRefusesBadInputWithItsSentenceAndStoresNothing) {
    struct Row {
        std::string symbol, timeframe, content, message;
    };
    const std::vector<Row> rows = {
        {"  ", "H1", kCsv, "enter the symbol these bars are for"},
        {"EURUSD", "mn1", "", "unknown timeframe MN1"},  // refused before the content is read
        {"EURUSD", "H1", " \n ", "the file is empty"},
    };
    for (const auto& row : rows) {
        auto imported = history_import(*store, row.symbol, row.timeframe, row.content, std::nullopt);
        ASSERT_FALSE(imported) << row.message;
        EXPECT_EQ(imported.error().message, row.message);
    }
    EXPECT_EQ(history_series(*store)->dump(), "[]");
}

TEST_F(PriceHistoryCommands, SeriesListsSummariesInOrderAndDeleteRemovesExactlyTheNamedOne) {
    ASSERT_TRUE(history_import(*store, "EURUSD", "H1", kCsv, std::nullopt));
    ASSERT_TRUE(bars::import_bars(*store, "AUDUSD", "D1", 5, bars::kSourceMetaTrader, {}));
    auto listed = history_series(*store);
    ASSERT_TRUE(listed);
    ASSERT_EQ(listed->size(), 2u);
    AnswerJson empty = (*listed)[0];
    empty.erase("updated_at");
    EXPECT_EQ(empty.dump(), R"({"symbol":"AUDUSD","timeframe":"D1","count":0,"first":"","last":"","digits":5,)"
                            R"("source":"MetaTrader","has_volume":false})");
    EXPECT_EQ((*listed)[1]["count"], 2);
    EXPECT_EQ((*listed)[1]["has_volume"], true);

    EXPECT_EQ(history_delete(*store, "eurusd", "H1")->dump(), "null");
    EXPECT_EQ(history_series(*store)->size(), 2u);
    ASSERT_TRUE(history_delete(*store, "EURUSD", "H1"));
    ASSERT_TRUE(history_delete(*store, "AUDUSD", "D1"));
    EXPECT_EQ(history_series(*store)->dump(), "[]");
}

TEST_F(PriceHistoryCommands, DownloadRunsEachPairInOrderAndReportsProgress) {
    terminal.total = 300;
    auto records = download({"eurusd", " ", "GBPUSD"}, {"h1", "D1"}, 5000);
    ASSERT_TRUE(records) << records.error().message;
    ASSERT_EQ(records->size(), 4u);
    EXPECT_EQ((*records)[0].dump(), R"({"symbol":"EURUSD","timeframe":"H1","fetched":300,"cached":300,)"
                                    R"("available":300,"first":"2023.12.23 23:00","last":"2024.01.05 10:00",)"
                                    R"("note":"MetaTrader only has 300 H1 bars for EURUSD. For more, raise Tools )"
                                    "\u2192 Options \u2192 Charts \u2192 'Max bars in history' in MetaTrader and "
                                    R"(scroll the chart back, or import a CSV."})");
    EXPECT_EQ((*records)[1]["timeframe"], "D1");
    EXPECT_EQ((*records)[2]["symbol"], "GBPUSD");

    std::vector<std::pair<std::string, std::uint32_t>> asked;
    for (const auto& r : terminal.asked) asked.emplace_back(r.symbol + " " + r.timeframe, r.count);
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::uint32_t>>{
                         {"EURUSD H1", 500}, {"EURUSD D1", 500}, {"GBPUSD H1", 500}, {"GBPUSD D1", 500}}));

    ASSERT_EQ(events.size(), 9u);
    EXPECT_EQ(events[0], (nlohmann::json{{"task", "download"}, {"text", "Downloading EURUSD H1 (1 of 4)\u2026"},
                                         {"done", 0}, {"total", 4}}));
    EXPECT_EQ(events[1], (nlohmann::json{{"task", "download"}, {"text", "Downloading EURUSD H1: 300 of 5000 bars"},
                                         {"done", 300}, {"total", 5000}}));
    EXPECT_EQ(events[3]["text"], "Downloading EURUSD D1: 300 of 3000 bars");  // daily bars are capped
    EXPECT_EQ(events[8], (nlohmann::json{{"task", "download"}, {"text", "Done"}, {"done", 4}, {"total", 4}}));
    EXPECT_FALSE(tools_busy.busy());
}

TEST_F(PriceHistoryCommands, AFailedPairIsReportedInItsRecordAndTheNextStillRuns) {
    terminal.total = 10;
    terminal.missing_symbol = "XAUUSD";
    auto records = download({"XAUUSD", "EURUSD"}, {"H1"}, 10);
    ASSERT_TRUE(records);
    EXPECT_EQ((*records)[0].dump(), R"({"symbol":"XAUUSD","timeframe":"H1","fetched":0,"cached":0,"available":null,)"
                                    R"("first":"","last":"","note":"NO_SYMBOL not in Market Watch"})");
    EXPECT_EQ((*records)[1]["fetched"], 10);
    EXPECT_EQ((*records)[1]["note"], nullptr);
}

TEST_F(PriceHistoryCommands, DownloadRefusesWhileAnotherToolJobRunsAndStartsAfterIt) {
    {
        auto backtest = tools_busy.claim();
        ASSERT_TRUE(backtest);
        auto refused = download({"EURUSD"}, {"H1"}, 10);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, "Another download or backtest is running; wait for it to finish.");
        EXPECT_TRUE(terminal.asked.empty());
        EXPECT_TRUE(events.empty());
    }
    auto nothing = download({}, {"H1"}, 10);
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->dump(), "[]");
    EXPECT_EQ(events, (std::vector<nlohmann::json>{
                          {{"task", "download"}, {"text", "Done"}, {"done", 0}, {"total", 0}}}));
}

TEST(ToolsBusy, AClaimDroppedByAnUnwindingJobFreesTheFlag) {
    bars::ToolsBusy busy;
    try {
        auto claim = busy.claim();
        ASSERT_TRUE(claim);
        EXPECT_FALSE(busy.claim());
        throw std::runtime_error("job failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(busy.busy());
    auto moved = busy.claim();
    ASSERT_TRUE(moved);
    {
        bars::ToolsClaim taken = std::move(*moved);
    }
    EXPECT_FALSE(busy.busy());
}

}  // namespace
}  // namespace vostrel::app
