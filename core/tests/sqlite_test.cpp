#include "core/sqlite.hpp"
#include "core/sqlite_transaction.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace vostrel::sql {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class Sqlite : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vostrel-sqlite-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        auto opened = Connection::open(folder_ / "test.db");
        ASSERT_TRUE(opened) << opened.error().message;
        db_.emplace(std::move(*opened));
        ASSERT_TRUE(db_->exec("CREATE TABLE t (v); CREATE TABLE n (id INTEGER PRIMARY KEY);"));
    }
    void TearDown() override {
        db_.reset();
        fs::remove_all(folder_);
    }

    std::int64_t count(std::string_view table) {
        const auto rows = db_->query_one("SELECT count(*) FROM " + std::string(table),
                                         [](const Row& row) { return row.int64(0); });
        EXPECT_TRUE(rows);
        return rows ? rows->value_or(-1) : -1;
    }
    std::vector<std::int64_t> ids() {
        std::vector<std::int64_t> found;
        EXPECT_TRUE(db_->query_all("SELECT id FROM n ORDER BY id",
                                   [&](const Row& row) { found.push_back(row.int64(0)); }));
        return found;
    }

    fs::path folder_;
    std::optional<Connection> db_;
};

TEST_F(Sqlite, EachBoundTypeRoundTrips) {
    struct Case {
        std::string name;
        std::function<Result<void>(Statement&)> bind;
        std::string type;  // typeof() of the stored value
        std::function<void(const Row&)> check;
    };
    const std::vector<std::byte> raw = {std::byte{0}, std::byte{0xff}, std::byte{7}};
    const std::vector<std::uint8_t> octets = {1, 2, 0, 3};
    const std::string with_nul("a\0b", 3);
    constexpr auto big = std::numeric_limits<std::int64_t>::max();
    constexpr auto small = std::numeric_limits<std::int64_t>::min();

    const std::vector<Case> cases = {
        {"int64 max", [&](Statement& s) { return s.bind_all(big); }, "integer",
         [&](const Row& r) { EXPECT_EQ(r.int64(0), big); }},
        {"int64 min", [&](Statement& s) { return s.bind_all(small); }, "integer",
         [&](const Row& r) { EXPECT_EQ(r.int64(0), small); }},
        {"int", [](Statement& s) { return s.bind_all(-42); }, "integer",
         [](const Row& r) { EXPECT_EQ(r.int64(0), -42); }},
        {"unsigned in range", [](Statement& s) { return s.bind_all(std::uint64_t{7}); }, "integer",
         [](const Row& r) { EXPECT_EQ(r.int64(0), 7); }},
        {"bool", [](Statement& s) { return s.bind_all(true); }, "integer",
         [](const Row& r) { EXPECT_EQ(r.int64(0), 1); }},
        {"double", [](Statement& s) { return s.bind_all(0.1); }, "real",
         [](const Row& r) { EXPECT_EQ(r.real(0), 0.1); }},
        {"infinity", [](Statement& s) { return s.bind_all(-HUGE_VAL); }, "real",
         [](const Row& r) { EXPECT_EQ(r.real(0), -HUGE_VAL); }},
        {"text with NUL and UTF-8", [&](Statement& s) { return s.bind_all(with_nul + "é"); },
         "text", [&](const Row& r) { EXPECT_EQ(r.text(0), with_nul + "é"); }},
        {"text literal", [](Statement& s) { return s.bind_all("plain"); }, "text",
         [](const Row& r) { EXPECT_EQ(r.optional_text(0), "plain"); }},
        {"empty text is not NULL", [](Statement& s) { return s.bind_all(std::string_view()); },
         "text", [](const Row& r) { EXPECT_EQ(r.optional_text(0), ""); }},
        {"blob of std::byte", [&](Statement& s) { return s.bind_all(std::span(raw)); }, "blob",
         [](const Row& r) {
             EXPECT_EQ(r.blob(0), (std::vector<std::uint8_t>{0, 0xff, 7}));
         }},
        {"blob of uint8_t", [&](Statement& s) { return s.bind_all(octets); }, "blob",
         [&](const Row& r) { EXPECT_EQ(r.optional_blob(0), octets); }},
        {"empty blob is not NULL",
         [](Statement& s) { return s.bind_all(std::vector<std::uint8_t>{}); }, "blob",
         [](const Row& r) { EXPECT_EQ(r.optional_blob(0), std::vector<std::uint8_t>{}); }},
        {"nullopt", [](Statement& s) { return s.bind_all(std::nullopt); }, "null",
         [](const Row& r) {
             EXPECT_TRUE(r.is_null(0));
             EXPECT_EQ(r.optional_int64(0), std::nullopt);
             EXPECT_EQ(r.optional_real(0), std::nullopt);
             EXPECT_EQ(r.optional_text(0), std::nullopt);
             EXPECT_EQ(r.optional_blob(0), std::nullopt);
         }},
        {"empty optional", [](Statement& s) { return s.bind_all(std::optional<double>()); }, "null",
         [](const Row& r) { EXPECT_TRUE(r.is_null(0)); }},
        {"filled optional", [](Statement& s) { return s.bind_all(std::optional<int>(5)); },
         "integer", [](const Row& r) { EXPECT_EQ(r.optional_int64(0), 5); }},
    };

    auto insert = db_->prepare("INSERT INTO t (v) VALUES (?1)");
    ASSERT_TRUE(insert);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db_->exec("DELETE FROM t"));
        ASSERT_TRUE(c.bind(*insert));
        ASSERT_EQ(insert->step().value(), Step::done);
        const auto checked = db_->query_one("SELECT v, typeof(v) FROM t", [&](const Row& row) {
            EXPECT_EQ(row.text(1), c.type);
            c.check(row);
            return true;
        });
        ASSERT_TRUE(checked && checked->has_value());
    }
}

TEST_F(Sqlite, RefusedValuesWriteNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto with_nan = db_->execute("INSERT INTO t (v) VALUES (?1), (?2)", 1.5, nan);
    ASSERT_FALSE(with_nan);
    EXPECT_EQ(with_nan.error().message,
              "Value ?2 is not a number (NaN), which the database cannot store.");

    const auto too_big =
        db_->execute("INSERT INTO t (v) VALUES (?1)", std::numeric_limits<std::uint64_t>::max());
    ASSERT_FALSE(too_big);
    EXPECT_THAT(too_big.error().message, HasSubstr("?1"));

    const auto too_few = db_->execute("INSERT INTO t (v) VALUES (?1), (?2)", 1);
    ASSERT_FALSE(too_few);
    EXPECT_EQ(too_few.error().message, "The statement takes 2 values but 1 were given.");
    EXPECT_EQ(count("t"), 0);

    // A statement whose binding failed holds no half-bound values afterwards.
    auto insert = db_->prepare("INSERT INTO t (v) VALUES (?1)");
    ASSERT_FALSE(insert->bind_all(nan));
    ASSERT_TRUE(insert->bind_all(2.5));
    ASSERT_EQ(insert->step().value(), Step::done);
    EXPECT_EQ(count("t"), 1);
}

TEST_F(Sqlite, ConnectionSettings) {
    const auto pragma = [&](std::string_view name) {
        return db_->query_one("PRAGMA " + std::string(name), [](const Row& r) { return r.text(0); })
            .value()
            .value();
    };
    EXPECT_EQ(pragma("foreign_keys"), "1");
    EXPECT_EQ(pragma("synchronous"), "2");  // FULL
    EXPECT_EQ(pragma("journal_mode"), "delete");

    EXPECT_EQ(db_->user_version().value(), 0);
    ASSERT_TRUE(db_->set_user_version(10));
    EXPECT_EQ(db_->user_version().value(), 10);

    auto wal = Connection::open(folder_ / "wal.db", {.wal = true});
    ASSERT_TRUE(wal);
    EXPECT_EQ(wal->query_one("PRAGMA journal_mode", [](const Row& r) { return r.text(0); }).value(),
              "wal");

    const auto missing = Connection::open(folder_ / "absent.db", {.mode = OpenMode::read_write});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "unable to open database file");
    EXPECT_FALSE(fs::exists(folder_ / "absent.db"));
}

TEST_F(Sqlite, ForeignKeysAreEnforced) {
    ASSERT_TRUE(db_->exec("CREATE TABLE child (parent INTEGER NOT NULL REFERENCES n(id))"));
    ASSERT_TRUE(db_->execute("INSERT INTO n (id) VALUES (?1)", 1));
    ASSERT_TRUE(db_->execute("INSERT INTO child (parent) VALUES (?1)", 1));

    const auto orphan = db_->execute("INSERT INTO child (parent) VALUES (?1)", 2);
    ASSERT_FALSE(orphan);
    EXPECT_EQ(orphan.error().message, "FOREIGN KEY constraint failed");
    EXPECT_EQ(orphan.error().code, constraint_code);
    EXPECT_FALSE(db_->execute("DELETE FROM n WHERE id = ?1", 1));
    EXPECT_EQ(count("child"), 1);
}

TEST_F(Sqlite, BadSqlCarriesSqlitesMessage) {
    const auto typo = db_->prepare("SELEC 1");
    ASSERT_FALSE(typo);
    EXPECT_EQ(typo.error().message, "near \"SELEC\": syntax error");

    const auto in_script = db_->exec("CREATE TABLE ok (a); INSERT INTO nowhere VALUES (1);");
    ASSERT_FALSE(in_script);
    EXPECT_EQ(in_script.error().message, "no such table: nowhere");

    EXPECT_EQ(db_->prepare("  -- nothing\n").error().message, "The SQL text holds no statement.");
    EXPECT_EQ(db_->prepare("SELECT 1; DELETE FROM t").error().message,
              "The SQL text holds more than one statement; only one can be prepared.");
    EXPECT_TRUE(db_->prepare("SELECT 1; -- trailing note"));
}

TEST_F(Sqlite, QueriesReadRows) {
    for (int id : {3, 1, 2}) ASSERT_TRUE(db_->execute("INSERT INTO n (id) VALUES (?1)", id));
    EXPECT_EQ(db_->last_insert_rowid(), 2);
    ASSERT_TRUE(db_->execute("DELETE FROM n WHERE id > ?1", 1));
    EXPECT_EQ(db_->changes(), 2);
    EXPECT_EQ(ids(), std::vector<std::int64_t>{1});

    const auto none = db_->query_one(
        "SELECT id FROM n WHERE id = ?1", [](const Row& r) { return r.int64(0); }, 99);
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, std::nullopt);

    // A row reader's or row handler's own failure ends the query with it.
    const auto refused = db_->query_one(
        "SELECT id FROM n", [](const Row&) -> Result<int> { return fail("The row was refused."); });
    EXPECT_EQ(refused.error().message, "The row was refused.");
    const auto stopped = db_->query_all(
        "SELECT id FROM n", [](const Row&) -> Result<void> { return fail("Stop here."); });
    EXPECT_EQ(stopped.error().message, "Stop here.");
}

TEST_F(Sqlite, TransactionRollsBackUnlessCommitted) {
    {
        auto tx = Transaction::begin(*db_);
        ASSERT_TRUE(tx);
        EXPECT_FALSE(db_->in_autocommit());
        ASSERT_TRUE(db_->execute("INSERT INTO n (id) VALUES (?1)", 1));
    }
    EXPECT_TRUE(db_->in_autocommit());
    EXPECT_EQ(count("n"), 0);

    {
        auto tx = Transaction::begin(*db_);
        ASSERT_TRUE(db_->execute("INSERT INTO n (id) VALUES (?1)", 2));
        EXPECT_FALSE(Transaction::begin(*db_));  // no nesting: savepoints do that
        ASSERT_TRUE(tx->commit());
        EXPECT_FALSE(tx->commit());
    }
    EXPECT_EQ(ids(), std::vector<std::int64_t>{2});
}

TEST_F(Sqlite, SavepointRollbackKeepsOuterWork) {
    auto tx = Transaction::begin(*db_);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(db_->execute("INSERT INTO n (id) VALUES (1)"));
    {
        auto dropped = Savepoint::begin(*db_, "dropped");
        ASSERT_TRUE(dropped);
        ASSERT_TRUE(db_->execute("INSERT INTO n (id) VALUES (2)"));
    }
    {
        auto outer = Savepoint::begin(*db_, "outer");
        ASSERT_TRUE(db_->execute("INSERT INTO n (id) VALUES (3)"));
        auto inner = Savepoint::begin(*db_, "inner");
        ASSERT_TRUE(db_->execute("INSERT INTO n (id) VALUES (4)"));
        ASSERT_TRUE(inner->rollback_to());
        ASSERT_TRUE(db_->execute("INSERT INTO n (id) VALUES (5)"));
        ASSERT_TRUE(inner->release());
        ASSERT_TRUE(outer->release());
    }
    ASSERT_TRUE(tx->commit());
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 3, 5}));

    EXPECT_EQ(
        Savepoint::begin(*db_, "a\"; DROP TABLE n; --").error().message,
        "\"a\"; DROP TABLE n; --\" cannot name a savepoint: use letters, digits and '_' only.");
}

TEST_F(Sqlite, LockedDatabaseReportsBusy) {
    auto other =
        Connection::open(folder_ / "test.db", {.busy_timeout = std::chrono::milliseconds(0)});
    ASSERT_TRUE(other);
    auto holder = Transaction::begin(*db_);
    ASSERT_TRUE(holder);
    const auto blocked = Transaction::begin(*other);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().code, busy_code);
    EXPECT_EQ(blocked.error().message, "database is locked");
}

TEST_F(Sqlite, ForeignDatabaseOpensOnlyByAbsolutePathAndNeverThroughALink) {
    ASSERT_TRUE(db_->execute("INSERT INTO n (id) VALUES (1)"));
    const auto file = folder_ / "test.db";

    auto foreign = Connection::open_foreign(file);
    ASSERT_TRUE(foreign) << foreign.error().message;
    EXPECT_EQ(foreign->query_one("SELECT count(*) FROM n", [](const Row& r) { return r.int64(0); })
                  .value(),
              1);
    EXPECT_EQ(foreign->query_one("PRAGMA trusted_schema", [](const Row& r) { return r.int64(0); })
                  .value(),
              0);
    EXPECT_EQ(foreign->execute("INSERT INTO n (id) VALUES (2)").error().message,
              "attempt to write a readonly database");

    const auto relative = Connection::open_foreign("test.db");
    ASSERT_FALSE(relative);
    EXPECT_EQ(
        relative.error().message,
        "A database from outside is opened by its full path only, and \"test.db\" is not one.");

    const auto link = folder_ / "link.db";
    fs::create_symlink(file, link);
    const auto through_link = Connection::open_foreign(link);
    ASSERT_FALSE(through_link);
    EXPECT_EQ(through_link.error().message,
              "\"" + link.string() +
                  "\" is a symbolic link; a database from outside is only opened directly.");

    EXPECT_THAT(Connection::open_foreign(folder_ / "absent.db").error().message,
                HasSubstr("(os error 2)"));
}

}  // namespace
}  // namespace vostrel::sql
