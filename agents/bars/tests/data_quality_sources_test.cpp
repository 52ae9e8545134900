// The rows of the outside data sources: fixed members and order, what the
// facts alone decide, the readiness marker, and a failed read shown as such.

#include "agents/bars/data_quality_sources.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agents/bars/tests/bar_test_store.hpp"

namespace vostrel::bars {
namespace {

constexpr std::int64_t kNow = 1'700'000'000'000;

DataQualityFacts all_on() {
    DataQualityFacts facts;
    facts.now_ms = kNow;
    facts.news_interval_min = 10;
    facts.news_on = facts.calendar_on = facts.flows_on = true;
    facts.finnhub_key_saved = facts.myfxbook_login_saved = facts.tiingo_key_saved = true;
    return facts;
}

SourceStatus row(const std::vector<SourceStatus>& rows, const std::string& id) {
    for (const auto& r : rows) {
        if (r.id == id) return r;
    }
    ADD_FAILURE() << "no row " << id;
    return {};
}

TEST(DataQualitySources, NineRowsInOrderWithSwitchedOffAndUnsetSourcesMarkedOff) {
    auto store = testing::memory_history_store();
    DataQualityFacts facts;
    facts.now_ms = kNow;
    facts.news_interval_min = 0;
    const auto rows = data_source_statuses(*store, facts);

    std::vector<std::string> ids;
    for (const auto& r : rows) ids.push_back(r.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"metatrader", "news", "calendar", "earnings", "flows", "sentiment",
                                             "tiingo", "edgar", "memory"}));
    for (const std::string id : {"news", "calendar", "earnings", "flows", "sentiment", "tiingo", "edgar"}) {
        const auto r = row(rows, id);
        EXPECT_TRUE(r.off) << id;
        EXPECT_EQ(r.quality, Quality::unavailable) << id;
    }
    EXPECT_EQ(row(rows, "news").rhythm, "every 1 minutes while the app runs");
    EXPECT_EQ(row(rows, "earnings").summary, "Not set up: no Finnhub key saved, so earnings dates aren't fetched");
    EXPECT_EQ(row(rows, "flows").open_label, "Open Settings → Behaviour");
    EXPECT_EQ(row(rows, "edgar").summary,
              "Not set up: SEC filings are read through Stock research, which needs a Tiingo key");
    EXPECT_EQ(row(rows, "sentiment").summary, "Not set up: connect a Myfxbook login on Markets to read it");
}

TEST(DataQualitySources, SourcesWithoutAReaderAreNeverShownAsFine) {
    auto store = testing::memory_history_store();
    const auto rows = data_source_statuses(*store, all_on());
    for (const std::string id : {"news", "calendar", "earnings", "flows", "tiingo", "edgar", "memory"}) {
        const auto r = row(rows, id);
        EXPECT_EQ(r.quality, Quality::unavailable) << id;
        EXPECT_FALSE(r.off) << id;
        EXPECT_EQ(r.open, "health") << id;
        EXPECT_EQ(r.rhythm, "") << id;
        EXPECT_TRUE(r.summary.starts_with("Couldn't be read: ")) << id;
    }
}

TEST(DataQualitySources, MetaTraderRowFollowsTheLinkAndTheReadinessMarker) {
    auto store = testing::memory_history_store();
    auto facts = all_on();

    EXPECT_EQ(row(data_source_statuses(*store, facts), "metatrader").summary,
              "MetaTrader hasn't connected yet: no prices or account data");

    {
        auto db = history::lock_history_db(*store);
        ASSERT_TRUE(db->execute("INSERT INTO app_kv (k, v) VALUES ('readiness_ok.metatrader', '{\"at_ms\": " +
                                std::to_string(kNow - 3 * 86'400'000LL) + "}')"));
    }
    auto marked = row(data_source_statuses(*store, facts), "metatrader");
    EXPECT_EQ(marked.quality, Quality::stale);
    EXPECT_EQ(marked.last_ok_ms, kNow - 3 * 86'400'000LL);
    EXPECT_EQ(marked.summary,
              "Not connected: MetaTrader last answered 3 days ago, so prices and balances shown are from then");

    facts.last_seen_ms_ago = 90'000;  // a heartbeat wins over the marker
    auto silent = row(data_source_statuses(*store, facts), "metatrader");
    EXPECT_EQ(silent.last_ok_ms, kNow - 90'000);
    EXPECT_EQ(silent.summary,
              "Not connected: MetaTrader last answered 1 min ago, so prices and balances shown are from then");

    facts.ea_online = true;
    auto online = row(data_source_statuses(*store, facts), "metatrader");
    EXPECT_EQ(online.quality, Quality::ok);
    EXPECT_EQ(online.open, "settings:connection");
    EXPECT_EQ(online.details.size(), 1u);

    {
        auto db = history::lock_history_db(*store);
        ASSERT_TRUE(db->execute("DROP TABLE app_kv"));
    }
    auto broken = row(data_source_statuses(*store, facts), "metatrader");
    EXPECT_EQ(broken.open, "health");
    EXPECT_EQ(broken.open_label, "Open Health");
    EXPECT_TRUE(broken.summary.starts_with("Couldn't be read: ")) << broken.summary;
    EXPECT_TRUE(broken.details.empty());
}

TEST(DataQualitySources, SentimentRowJudgesTheCachedReadAndTheLastFailure) {
    struct Case {
        std::string name;
        std::optional<std::int64_t> read_ms;
        std::uint64_t symbols;
        std::optional<std::string> failure;
        std::int64_t failure_ms;
        Quality quality;
        std::string summary;
        bool error_shown;
    };
    const std::vector<Case> cases = {
        {"fresh", kNow - 60'000, 28, {}, 0, Quality::ok, "Read recently", false},
        {"empty", kNow - 60'000, 0, {}, 0, Quality::verified_empty, "Read: the provider listed no symbols", false},
        {"old", kNow - 600'000, 28, {}, 0, Quality::stale, "Read 10 min ago (it's read again when you open it)",
         false},
        {"failed after", kNow - 60'000, 28, "could not reach Myfxbook: timeout", kNow - 1'000, Quality::partial,
         "The last read failed (could not reach Myfxbook: timeout); the earlier read is shown", true},
        {"failed same ms", kNow - 60'000, 28, "Myfxbook: busy", kNow - 60'000, Quality::ok, "Read recently", false},
        {"never read", {}, 0, {}, 0, Quality::unavailable,
         "Not read since the app started: it's read when you open it on Markets", false},
        {"never read, failed", {}, 0, "Myfxbook is not connected", kNow - 5, Quality::unavailable,
         "The last read failed (Myfxbook is not connected)", true},
    };
    auto store = testing::memory_history_store();
    for (const Case& c : cases) {
        auto facts = all_on();
        facts.sentiment_read_ms = c.read_ms;
        facts.sentiment_symbols = c.symbols;
        facts.sentiment_failure = c.failure;
        facts.sentiment_failure_ms = c.failure_ms;
        const auto r = row(data_source_statuses(*store, facts), "sentiment");
        EXPECT_EQ(r.quality, c.quality) << c.name;
        EXPECT_EQ(r.summary, c.summary) << c.name;
        EXPECT_EQ(r.last_error.has_value(), c.error_shown) << c.name;
        EXPECT_EQ(r.items_label, "symbols in the last read") << c.name;
    }
}

TEST(DataQualitySources, AgeTextChangesUnitAtEachBoundary) {
    struct Case {
        std::int64_t ms;
        std::string text;
    };
    for (const Case& c : {Case{0, "moments"}, Case{59'999, "moments"}, Case{-5'000, "moments"}, Case{60'000, "1 min"},
                          Case{3'599'999, "59 min"}, Case{3'600'000, "1 h"}, Case{172'799'999, "47 h"},
                          Case{172'800'000, "2 days"}}) {
        EXPECT_EQ(age_text(c.ms), c.text) << c.ms;
    }
}

TEST(DataQualitySources, JsonWritesEveryKeyInOrderWithNulls) {
    SourceStatus status;
    status.id = "memory";
    status.name = "Memory";
    status.last_error = "model missing";
    status.details = {"a"};
    EXPECT_EQ(source_status_json(status).dump(),
              R"({"id":"memory","name":"Memory","quality":"unavailable","summary":"","last_ok_ms":null,)"
              R"("last_error":"model missing","last_error_ms":null,"items":null,"items_label":"","coverage":null,)"
              R"("rhythm":"","open":"","open_label":"","details":["a"],"off":false})");
}

}  // namespace
}  // namespace vostrel::bars
