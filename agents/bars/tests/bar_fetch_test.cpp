#include "agents/bars/bar_fetch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "agents/bars/mt_time.hpp"
#include "agents/bars/tests/bar_test_store.hpp"
#include "agents/bars/tests/fake_terminal.hpp"

namespace vostrel::bars {
namespace {

using testing::FakeTerminal;
using testing::kLastBar;

class FetchBars : public ::testing::Test {
protected:
    history::SharedHistoryStore store = testing::memory_history_store();
    FakeTerminal terminal;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;

    Result<BarFetch> fetch(std::uint64_t wanted, std::string_view symbol = "EURUSD", std::string_view tf = "H1") {
        return fetch_bars(terminal.requests(), *store, symbol, tf,
                          [this](std::uint64_t done, std::uint64_t of) { progress.emplace_back(done, of); }, wanted);
    }
    std::vector<std::uint32_t> shifts() const {
        std::vector<std::uint32_t> list;
        for (const auto& r : terminal.asked) list.push_back(r.shift);
        return list;
    }
};

TEST_F(FetchBars, PagesBackwardsUntilEnoughCameAndReportsTheSeries) {
    auto done = fetch(1200, " EURUSD ");
    ASSERT_TRUE(done) << done.error().message;
    // The terminal's 1000 bars end on a full page, so a third request finds
    // nothing and its short (empty) page ends the download.
    EXPECT_EQ(shifts(), (std::vector<std::uint32_t>{0, 500, 1000}));
    EXPECT_EQ(terminal.asked.back().count, 200u);
    EXPECT_EQ(terminal.asked.front().symbol, "EURUSD");
    EXPECT_EQ(*done, (BarFetch{"EURUSD", "H1", 1000, 1000, 1000, format_mt_time(kLastBar - 999 * 3600),
                               "2024.01.05 10:00", "MetaTrader only has 1000 H1 bars for EURUSD. For more, raise "
                               "Tools \u2192 Options \u2192 Charts \u2192 'Max bars in history' in MetaTrader and "
                               "scroll the chart back, or import a CSV."}));
    EXPECT_EQ(progress, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{500, 1200}, {1000, 1200}, {1000, 1200}}));
    EXPECT_EQ(bar_series_digits(*store, "EURUSD", "H1"), 5u);
}

TEST_F(FetchBars, BoundsTheNumberWanted) {
    terminal.total = 10;
    ASSERT_TRUE(fetch(0));
    EXPECT_EQ(terminal.asked.front().count, 1u);
    terminal.asked.clear();
    ASSERT_TRUE(fetch(120000));
    EXPECT_EQ(terminal.asked.front().count, 500u);
}

TEST_F(FetchBars, AShortPageEndsTheDownload) {
    terminal.total = 300;
    auto done = fetch(500);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->fetched, 300u);
    EXPECT_EQ(terminal.asked.size(), 1u);
}

TEST_F(FetchBars, AnOldExpertAdvisorGivesOnlyItsFirstPageAndSaysWhy) {
    terminal.sends_shift = false;
    terminal.ignores_shift = true;
    terminal.sends_total = false;
    auto done = fetch(2000);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->fetched, 500u);
    EXPECT_EQ(done->cached, 500u);
    EXPECT_EQ(done->available, std::nullopt);
    EXPECT_EQ(done->note, "The Corvale EA is older than v2.22, so only the latest 500 bars can be downloaded. Update "
                          "the EA (Settings \u2192 Connect MetaTrader) for longer history, or import a CSV.");
}

TEST_F(FetchBars, APageWithNothingOlderIsNotWritten) {
    terminal.ignores_shift = true;
    terminal.sends_total = false;
    auto done = fetch(2000);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->fetched, 500u);
    EXPECT_EQ(terminal.asked.size(), 2u);
    EXPECT_EQ(done->note, std::nullopt);  // no TOTAL, so no short-history note
}

TEST_F(FetchBars, StopsOnReachingBarsStoredBeforeOnceTheStoreHoldsEnough) {
    ASSERT_TRUE(fetch(1000));
    terminal.total = 1024;  // a day of new bars since
    terminal.last_bar = kLastBar + 24 * 3600;
    terminal.asked.clear();
    auto done = fetch(600);
    ASSERT_TRUE(done);
    EXPECT_EQ(shifts(), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(done->fetched, 500u);
    EXPECT_EQ(done->cached, 1024u);
}

TEST_F(FetchBars, AnEmptyFirstPageStillRecordsTheSeries) {
    terminal.total = 0;
    auto done = fetch(100);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->fetched, 0u);
    EXPECT_EQ(done->first, "");
    auto summary = bar_series_summary(*store);
    ASSERT_EQ(summary->size(), 1u);
    EXPECT_EQ(summary->front().source, "MetaTrader");
}

TEST_F(FetchBars, FailuresCarryTheirTextAndKeepEarlierPages) {
    EXPECT_EQ(fetch(10, "EURUSD", "H2").error().message, "unknown timeframe H2");
    EXPECT_TRUE(terminal.asked.empty());
    auto offline = fetch_bars(terminal.requests(false), *store, "EURUSD", "H1", {}, 10);
    EXPECT_EQ(offline.error().message, "MetaTrader is not connected");

    int calls = 0;
    BarRequests failing{[] { return true; }, [&](const bridge::request::Bars& r) -> Result<bridge::Ack> {
                            if (++calls == 1) return terminal.answer(r);
                            if (calls == 2) {
                                bridge::Ack err;
                                err.is_err = true;
                                err.kind = "NO_HISTORY";
                                err.detail = "symbol not in Market Watch";
                                return err;
                            }
                            return fail("EA is offline");
                        }};
    EXPECT_EQ(fetch_bars(failing, *store, "EURUSD", "H1", {}, 2000).error().message,
              "NO_HISTORY symbol not in Market Watch");
    EXPECT_EQ(count_bars(*store, "EURUSD", "H1"), 500u);
    EXPECT_EQ(fetch_bars(failing, *store, "EURUSD", "H1", {}, 2000).error().message, "EA is offline");
}

TEST(BarsFromReplyRows, KeepsReadableRowsAndCountsDigitsOfEveryClose) {
    const std::vector<bridge::ReplyFields> rows = {
        {{"TIME", "2024.01.05 10:00"}, {"OPEN", "1.1"}, {"HIGH", "1.2"}, {"LOW", "1.0"}, {"CLOSE", "1.2345"}},
        {{"TIME", "2024.01.05 11:00"}, {"OPEN", "x"}, {"HIGH", "1.2"}, {"LOW", "1.0"}, {"CLOSE", "1.23450"}},
        {{"OPEN", "1"}, {"HIGH", "1"}, {"LOW", "1"}, {"CLOSE", "1"}},
        {{"TIME", "2024.01.05 12:00"}, {"OPEN", " 1.1"}, {"HIGH", "1.2"}, {"LOW", "1.0"}, {"CLOSE", "1.1"}},
        {{"TIME", "2024.01.05 13:00"}, {"OPEN", "1"}, {"HIGH", "2"}, {"LOW", "1"}, {"CLOSE", "2"}, {"VOLUME", "12.5"}},
    };
    const ReplyBars read = bars_from_reply_rows(rows);
    EXPECT_EQ(read.digits, 5u);
    EXPECT_EQ(read.bars, (std::vector<Bar>{{"2024.01.05 10:00", 1.1, 1.2, 1.0, 1.2345, 0},
                                           {"2024.01.05 13:00", 1, 2, 1, 2, 12.5}}));
    EXPECT_EQ(bars_from_reply_rows({{{"CLOSE", "150"}}}).digits, 0u);
}

}  // namespace
}  // namespace vostrel::bars
