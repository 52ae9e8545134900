// The stored news blackouts: cleaning of the symbols, refusal of an empty
// window, which rows a read returns and in what order, removal, database
// failures, and the challenge's own list.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/tests/engine_test_support.hpp"
#include "engine/risk/blackout_store.hpp"

namespace vostrel::risk {
namespace {

using engine::testing::kStartMs;

class BlackoutStore : public engine::testing::EngineTest {
protected:
    void SetUp() override { start(); }

    std::int64_t add(std::int64_t start_ms, std::int64_t end_ms, std::vector<std::string> symbols = {},
                     std::string source = "manual") {
        auto id = add_blackout(engine(), NewBlackout{start_ms, end_ms, std::move(symbols), "NFP", std::move(source)});
        EXPECT_TRUE(id.has_value()) << id.error().message;
        return id.value_or(-1);
    }

    std::vector<std::int64_t> listed_ids() {
        auto listed = list_blackouts(engine());
        EXPECT_TRUE(listed.has_value());
        std::vector<std::int64_t> ids;
        for (const auto& b : listed.value_or(std::vector<Blackout>{})) ids.push_back(b.id);
        return ids;
    }

    std::int64_t row_count() {
        auto db = engine().trading_db.lock();
        return db->query_one("SELECT COUNT(*) FROM blackouts", [](const sql::Row& r) { return r.int64(0); })
            ->value_or(-1);
    }
};

TEST(StoredSymbols, AreTrimmedUpperCasedStrippedOfSeparatorsAndJoined) {
    struct Row {
        std::vector<std::string> given;
        std::string stored;
    };
    const std::vector<Row> rows{
        {{" eurusd ", "gbp|usd", "", "xau,usd"}, "EURUSD,GBPUSD,XAUUSD"},
        {{"usd", "Eur"}, "USD,EUR"},
        {{"  ", ",|", ""}, ""},
        {{}, ""},
        {{"\teurusd.m\n"}, "EURUSD.M"},
    };
    for (const auto& row : rows) EXPECT_EQ(stored_symbols(row.given), row.stored) << row.stored;
}

TEST_F(BlackoutStore, StoresTheCleanedRowAndReadsItBack) {
    const auto id = add(kStartMs, kStartMs + 60'000, {" eurusd ", "gbp|usd", "", "xau,usd"}, "calendar");
    {
        auto db = engine().trading_db.lock();
        auto row = db->query_one("SELECT symbols, reason, source, created_at FROM blackouts WHERE id = ?1",
                                 [](const sql::Row& r) {
                                     return r.text(0) + ";" + r.text(1) + ";" + r.text(2) + ";" +
                                            std::to_string(r.int64(3));
                                 },
                                 id);
        ASSERT_TRUE(row && *row);
        EXPECT_EQ(**row, "EURUSD,GBPUSD,XAUUSD;NFP;calendar;" + std::to_string(kStartMs));
    }
    auto listed = list_blackouts(engine());
    ASSERT_TRUE(listed.has_value());
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(listed->front(), (Blackout{id, kStartMs, kStartMs + 60'000, {"EURUSD", "GBPUSD", "XAUUSD"}, "NFP",
                                         "calendar"}));
}

TEST_F(BlackoutStore, SymbolsThatCleanToNothingCoverEverySymbol) {
    add(kStartMs, kStartMs + 60'000, {" ", "|"});
    auto listed = list_blackouts(engine());
    ASSERT_TRUE(listed && listed->size() == 1u);
    EXPECT_TRUE(listed->front().symbols.empty());
    EXPECT_TRUE(blackout_applies(listed->front(), "anything", kStartMs));
}

TEST_F(BlackoutStore, AWindowThatDoesNotEndAfterItStartsIsRefusedAndNothingStored) {
    for (const std::int64_t end : {kStartMs, kStartMs - 1}) {
        auto id = add_blackout(engine(), NewBlackout{kStartMs, end, {"EURUSD"}, "", "manual"});
        ASSERT_FALSE(id.has_value());
        EXPECT_EQ(id.error().message, "blackout must end after it starts");
    }
    EXPECT_EQ(row_count(), 0);
}

TEST_F(BlackoutStore, ListsOnlyWindowsNotYetOverByStartThenId) {
    const auto later = add(kStartMs + 5'000, kStartMs + 9'000);
    const auto first_b = add(kStartMs - 1'000, kStartMs + 20'000);
    const auto first_a_dup = add(kStartMs - 1'000, kStartMs + 20'000);  // identical windows coexist
    add(kStartMs - 10'000, kStartMs);                                   // ends exactly now: over
    const auto over_later = add(kStartMs - 10'000, kStartMs + 1);

    EXPECT_EQ(listed_ids(), (std::vector<std::int64_t>{over_later, first_b, first_a_dup, later}));
    advance(std::chrono::milliseconds(9'000));
    EXPECT_EQ(listed_ids(), (std::vector<std::int64_t>{first_b, first_a_dup}));
    EXPECT_EQ(row_count(), 5);  // ended windows stay stored

    auto db = engine().trading_db.lock();
    auto loaded = load_active_blackouts(*db, kStartMs + 20'000);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->empty());
}

TEST_F(BlackoutStore, RemoveAnswersWhetherARowWent) {
    const auto id = add(kStartMs, kStartMs + 60'000);
    EXPECT_EQ(remove_blackout(engine(), id), true);
    EXPECT_EQ(remove_blackout(engine(), id), false);
    EXPECT_EQ(remove_blackout(engine(), 987), false);
    EXPECT_TRUE(listed_ids().empty());
}

TEST_F(BlackoutStore, DatabaseFailuresComeBackAsTheEngineSentence) {
    exec("CREATE TRIGGER no_insert BEFORE INSERT ON blackouts BEGIN SELECT RAISE(ABORT, 'disk said no'); END;");
    auto added = add_blackout(engine(), NewBlackout{kStartMs, kStartMs + 1, {}, "", "manual"});
    ASSERT_FALSE(added.has_value());
    EXPECT_EQ(added.error().message, "database error: disk said no");

    exec("DROP TABLE blackouts;");
    for (const auto& message : {list_blackouts(engine()).error().message, remove_blackout(engine(), 1).error().message}) {
        EXPECT_TRUE(message.starts_with("database error: ")) << message;
    }
}

TEST_F(BlackoutStore, ChallengeListIsReplacedWholeAndNeverTouchesTheTable) {
    set_challenge_blackouts(engine(), {Blackout{0, 1, 2, {"USD"}, "CPI", "calendar"},
                                       Blackout{0, 3, 4, {}, "", "calendar"}});
    set_challenge_blackouts(engine(), {Blackout{0, 5, 6, {"EUR"}, "ECB", "calendar"}});
    EXPECT_EQ(*engine().challenge_blackouts.lock(), (std::vector<Blackout>{{0, 5, 6, {"EUR"}, "ECB", "calendar"}}));
    set_challenge_blackouts(engine(), {});
    EXPECT_TRUE(engine().challenge_blackouts.lock()->empty());
    EXPECT_EQ(row_count(), 0);
}

}  // namespace
}  // namespace vostrel::risk
