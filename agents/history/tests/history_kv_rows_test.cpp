#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "agents/history/app_kv.hpp"
#include "agents/history/app_kv_keys.hpp"
#include "agents/history/rows.hpp"
#include "core/recovered_locks.hpp"

namespace vostrel::history {
namespace {

sql::Connection memory_db(std::string_view schema) {
    auto db = sql::Connection::open(":memory:");
    if (!db || !db->exec(schema)) throw std::runtime_error("test database");
    return std::move(*db);
}

constexpr std::string_view kKvSchema = "CREATE TABLE app_kv (k TEXT PRIMARY KEY, v TEXT NOT NULL);";

class HistoryAppKv : public ::testing::Test {
protected:
    HistoryStore store_{memory_db(kKvSchema)};
};

TEST_F(HistoryAppKv, TellsAnEmptyValueFromAnAbsentKeyAndStoresNumbersAsText) {
    app_kv_set(store_, "empty", "");
    EXPECT_EQ(app_kv_get(store_, "empty"), "");
    EXPECT_EQ(app_kv_get(store_, "never_written"), std::nullopt);
    EXPECT_EQ(app_kv_get(store_, "EMPTY"), std::nullopt);  // keys match exactly

    {
        auto db = lock_history_db(store_);
        ASSERT_TRUE(db->execute("INSERT INTO app_kv (k, v) VALUES ('n', ?1)", 42));
    }
    EXPECT_EQ(app_kv_get(store_, "n"), "42");

    app_kv_set(store_, "n", "43");
    EXPECT_EQ(app_kv_get(store_, "n"), "43");
}

TEST_F(HistoryAppKv, KeepsTheFirstValueAndDeletes) {
    auto db = lock_history_db(store_);
    ASSERT_TRUE(app_kv_insert_if_absent_conn(*db, kv_key::journal_since_ms, "1000"));
    ASSERT_TRUE(app_kv_insert_if_absent_conn(*db, kv_key::journal_since_ms, "2000"));
    EXPECT_EQ(app_kv_get_conn(*db, kv_key::journal_since_ms).value(), "1000");
    ASSERT_TRUE(app_kv_delete_conn(*db, kv_key::journal_since_ms));
    EXPECT_EQ(app_kv_get_conn(*db, kv_key::journal_since_ms).value(), std::nullopt);
}

TEST_F(HistoryAppKv, ABlobIsNothingWhenLockedAndAnErrorOnAHeldConnection) {
    {
        auto db = lock_history_db(store_);
        ASSERT_TRUE(db->exec("INSERT INTO app_kv (k, v) VALUES ('blob', x'00ff');"));
        const auto held = app_kv_get_conn(*db, "blob");
        ASSERT_FALSE(held);
        EXPECT_NE(held.error().message.find("blob"), std::string::npos);
    }
    EXPECT_EQ(app_kv_get(store_, "blob"), std::nullopt);
}

TEST(HistoryAppKvStore, WithoutTheTableReadsNothingAndDropsWrites) {
    HistoryStore store(memory_db("CREATE TABLE other (x);"));
    app_kv_set(store, "k", "v");
    EXPECT_EQ(app_kv_get(store, "k"), std::nullopt);
    auto db = lock_history_db(store);
    EXPECT_FALSE(app_kv_get_conn(*db, "k"));
}

TEST_F(HistoryAppKv, StillReadsAfterAHolderFailedAndReportsTheRecoveryOnce) {
    app_kv_set(store_, "kept", "value");
    const auto recovered_before = [&] {
        for (const auto& lock : recovered_locks()) {
            if (lock.identity == store_.identity()) return lock.count;
        }
        return 0u;
    };
    EXPECT_EQ(recovered_before(), 0u);
    try {
        auto db = lock_history_db(store_);
        throw std::runtime_error("a task failed while holding the store");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(app_kv_get(store_, "kept"), "value");
    EXPECT_EQ(app_kv_get(store_, "kept"), "value");
    EXPECT_EQ(recovered_before(), 1u);
}

TEST(HistoryAppKvKeys, NoKeyIsUsedTwiceAndAllFollowTheNamingRule) {
    std::set<std::string_view> seen;
    const auto well_formed = [](std::string_view key) {
        for (const char c : key) {
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == ':')) return false;
        }
        return !key.empty();
    };
    for (const auto key : kv_key::all_fixed) {
        EXPECT_TRUE(seen.insert(key).second) << key;
        EXPECT_TRUE(well_formed(key)) << key;
        for (const auto prefix : kv_key::all_prefixes) EXPECT_FALSE(key.starts_with(prefix)) << key;
    }
    for (const auto prefix : kv_key::all_prefixes) {
        EXPECT_TRUE(seen.insert(prefix).second) << prefix;
        EXPECT_TRUE(prefix.ends_with('.') || prefix.ends_with(':')) << prefix;
    }
    EXPECT_EQ(kv_key::readiness_ok("metatrader"), "readiness_ok.metatrader");
    EXPECT_EQ(kv_key::mt_costs("EURUSD"), "mt_costs:EURUSD");
}

class HistoryRowCollectors : public ::testing::Test {
protected:
    sql::Connection db_ = memory_db(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, a, b);"
        "INSERT INTO t VALUES (1, 10, 100), (2, 20, 200), (3, 30, 300);");
};

TEST_F(HistoryRowCollectors, GatherOneTwoOrThreeIntegerColumns) {
    EXPECT_EQ(collect_i64(db_, "SELECT id FROM t ORDER BY id"), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(collect_i64(db_, "SELECT id FROM t WHERE id > ?1", 5), std::vector<std::int64_t>{});
    const auto pairs = collect_int_pairs(db_, "SELECT id, a FROM t WHERE id >= ?1 ORDER BY id", 2);
    ASSERT_TRUE(pairs);
    EXPECT_EQ(*pairs, (std::vector<std::pair<std::int64_t, std::int64_t>>{{2, 20}, {3, 30}}));
    const auto triples = collect_int_triples(db_, "SELECT id, a, b FROM t ORDER BY id DESC LIMIT 1");
    ASSERT_TRUE(triples);
    EXPECT_EQ(*triples, (std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>>{{3, 30, 300}}));
}

TEST_F(HistoryRowCollectors, FailTheWholeListOnTheFirstValueThatIsNotAnInteger) {
    const std::vector<std::string> bad_values = {"NULL", "2.5", "3.0", "'abc'", "x'01'", "1e3"};
    for (const auto& value : bad_values) {
        const auto list = collect_i64(db_, "SELECT id FROM t UNION ALL SELECT " + value);
        ASSERT_FALSE(list) << value;
        EXPECT_NE(list.error().message.find("column"), std::string::npos) << list.error().message;
    }
    const auto pairs = collect_int_pairs(db_, "SELECT id, CASE WHEN id = 3 THEN 0.5 ELSE a END AS a FROM t");
    ASSERT_FALSE(pairs);
    EXPECT_NE(pairs.error().message.find("\"a\""), std::string::npos) << pairs.error().message;
}

TEST_F(HistoryRowCollectors, StepOneRowAtATimeAndCountWithQueryI64) {
    auto statement = db_.prepare("SELECT id FROM t ORDER BY id LIMIT 2");
    ASSERT_TRUE(statement);
    EXPECT_EQ(next_row_i64(*statement).value(), 1);
    EXPECT_EQ(next_row_i64(*statement).value(), 2);
    EXPECT_EQ(next_row_i64(*statement).value(), std::nullopt);

    EXPECT_EQ(query_i64(db_, "SELECT COUNT(*) FROM t"), 3);
    EXPECT_FALSE(query_i64(db_, "SELECT id FROM t WHERE id > 99"));
    EXPECT_FALSE(query_i64(db_, "SELECT nothing FROM t"));
}

TEST(HistoryStoredJson, ReadsExactlyOneDocument) {
    const auto object = parse_json_text(" \t{\"a\": [1, 2]}\r\n ");
    ASSERT_TRUE(object);
    EXPECT_EQ((*object)["a"][1], 2);
    EXPECT_EQ(parse_json_text("null"), json::Value(nullptr));
    for (const char* text : {"", "   ", "{\"a\":1} x", "{\"a\":1}{}", "[1,]", "{'a':1}"}) {
        EXPECT_EQ(parse_json_text(text), std::nullopt) << text;
    }
    EXPECT_EQ(parse_json_text(std::string(300, '[') + std::string(300, ']')), std::nullopt);
}

TEST(HistorySha256Hex, GivesSixtyFourLowerCaseDigitsWithLeadingZeros) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::vector<std::uint8_t> newline = {0x0a};
    const std::string digest = sha256_hex(crypto::ByteView(newline));
    EXPECT_EQ(digest, "01ba4719c80b6fe911b091a7c05124b64eeece964e09c058ef8f9805daca546b");
}

}  // namespace
}  // namespace vostrel::history
