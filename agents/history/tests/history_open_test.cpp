#include "agents/history/open_history.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "agents/history/app_kv.hpp"
#include "agents/history/backup_files.hpp"
#include "agents/history/migration_scripts.hpp"
#include "agents/history/pre_migration_copy.hpp"
#include "agents/history/rows.hpp"
#include "agents/history/startup.hpp"
#include "agents/history/tests/test_folder.hpp"
#include "core/fault_points.hpp"

namespace vostrel::history {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

constexpr std::int64_t kNow = 1741010709000;  // 2025-03-03 14:05:09 UTC
constexpr std::string_view kStamp = "20250303-140509";

// Step n creates table s<n>, unless told otherwise.
class FakeSteps {
public:
    FakeSteps() {
        for (int step = 1; step <= kHistorySchemaVersion; ++step) {
            scripts_[step] = "CREATE TABLE s" + std::to_string(step) + " (x);";
        }
    }
    void set(int step, std::string script) { scripts_[step] = std::move(script); }
    MigrationPlan plan() const {
        return {.script = [this](int step) -> std::string_view { return scripts_.at(step); }, .hooks = {}};
    }

private:
    std::map<int, std::string> scripts_;
};

void touch(const fs::path& path, std::string_view content = "x") {
    std::ofstream(path) << content;
}

class HistoryOpen : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }

    fs::path db_path() const { return folder_ / "history.db"; }
    fs::path backups() const { return folder_ / "backups"; }

    // A database that ran steps 1..version of the fake plan.
    void make_database_at(int version) {
        auto db = sql::Connection::open(db_path());
        ASSERT_TRUE(db);
        for (int step = 1; step <= version; ++step) ASSERT_TRUE(db->exec(steps_.plan().script(step)));
        ASSERT_TRUE(db->set_user_version(version));
    }

    std::vector<std::string> backup_names() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(backups(), error)) names.push_back(entry.path().filename());
        std::ranges::sort(names);
        return names;
    }

    static std::int64_t version_of(const fs::path& path) {
        auto db = sql::Connection::open(path, {.mode = sql::OpenMode::read_only});
        return db ? db->user_version().value_or(-999) : -999;
    }

    TestFolder folder_;
    FakeSteps steps_;
};

TEST_F(HistoryOpen, CreatesAMissingFileAndRunsEveryStepWithoutACopy) {
    auto db = open_history_db(db_path(), kNow, steps_.plan());
    ASSERT_TRUE(db) << db.error().message;
    EXPECT_EQ(db->user_version(), kHistorySchemaVersion);
    EXPECT_EQ(db->query_one("PRAGMA journal_mode", [](const sql::Row& r) { return r.text(0); }).value(), "wal");
    EXPECT_EQ(query_i64(*db, "PRAGMA foreign_keys"), 1);
    EXPECT_FALSE(fs::exists(backups()));
}

TEST_F(HistoryOpen, OpensACurrentFileAsItIsAndRefusesVersionsItDoesNotKnow) {
    make_database_at(kHistorySchemaVersion);
    ASSERT_TRUE(open_history_db(db_path(), kNow, steps_.plan()));
    EXPECT_FALSE(fs::exists(backups()));

    for (const int version : {86, 1000, -1}) {
        {
            auto db = sql::Connection::open(db_path());
            ASSERT_TRUE(db->set_user_version(version));
        }
        const auto refused = open_history_db(db_path(), kNow, steps_.plan());
        ASSERT_FALSE(refused) << version;
        EXPECT_NE(refused.error().message.find(std::to_string(version)), std::string::npos);
        EXPECT_NE(refused.error().message.find("nothing in it was changed"), std::string::npos);
        EXPECT_EQ(version_of(db_path()), version);
        EXPECT_FALSE(fs::exists(backups()));
    }
}

TEST_F(HistoryOpen, CopiesAnOlderFileBeforeUpgradingAndNamesCopiesUniquely) {
    make_database_at(12);
    fs::create_directories(backups());
    // A copy of that name exists already, and one with "-2" is still being written.
    const std::string plain = "history-v12-" + std::string(kStamp);
    touch(backups() / (plain + ".db"));
    touch(backups() / (plain + "-2.db.partial"));

    auto db = open_history_db(db_path(), kNow, steps_.plan());
    ASSERT_TRUE(db) << db.error().message;
    EXPECT_EQ(db->user_version(), kHistorySchemaVersion);

    const fs::path copy = backups() / (plain + "-3.db");
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(version_of(copy), 12);
    auto opened_copy = sql::Connection::open(copy, {.mode = sql::OpenMode::read_only});
    EXPECT_EQ(query_i64(*opened_copy, "SELECT COUNT(*) FROM sqlite_master WHERE name = 's12'"), 1);
    EXPECT_EQ(query_i64(*opened_copy, "SELECT COUNT(*) FROM sqlite_master WHERE name = 's13'"), 0);
}

TEST_F(HistoryOpen, NamesTheFirstFreeCopyPath) {
    fs::create_directories(backups());
    EXPECT_EQ(unique_backup_path(backups(), "history-v12-x", ".db"), backups() / "history-v12-x.db");
    touch(backups() / "history-v12-x.db.partial");
    EXPECT_EQ(unique_backup_path(backups(), "history-v12-x", ".db"), backups() / "history-v12-x-2.db");
    touch(backups() / "history-v12-x-2.db");
    EXPECT_EQ(unique_backup_path(backups(), "history-v12-x", ".db"), backups() / "history-v12-x-3.db");
    EXPECT_EQ(local_file_stamp(kNow), kStamp);
}

TEST_F(HistoryOpen, RunsNoStepWhenTheCopyCannotBeMade) {
    make_database_at(12);
    touch(backups());  // a file where the folder belongs
    const auto failed = open_history_db(db_path(), kNow, steps_.plan());
    ASSERT_FALSE(failed);
    const std::string expected_start =
        "The history database was not upgraded, because a copy could not be made first: could not create " +
        backups().string() + ": ";
    EXPECT_EQ(failed.error().message.substr(0, expected_start.size()), expected_start) << failed.error().message;
    EXPECT_TRUE(failed.error().message.ends_with(". Nothing was changed."));
    EXPECT_EQ(version_of(db_path()), 12);
}

TEST_F(HistoryOpen, GoesOnAfterACopyFailsItsCheckAndNamesThatCopyWhenTheUpgradeFails) {
    make_database_at(12);
    steps_.set(47, "INSERT INTO missing VALUES (1);");
    const faults::ScopedArm bad_copy(kFaultCopyCheck);

    const auto failed = open_history_db(db_path(), kNow, steps_.plan());
    ASSERT_FALSE(failed);
    const fs::path copy = backups() / ("history-v12-" + std::string(kStamp) + ".failed-check.db");
    EXPECT_TRUE(fs::exists(copy));
    EXPECT_EQ(backup_names().size(), 1u);
    EXPECT_EQ(failed.error().message,
              "The history database could not be upgraded past v46 (no such table: missing). The step that failed "
              "was rolled back, so your trades and journal are safe at v46; a copy made before the upgrade began is "
              "at " + copy.string() + ". Please send the app's log to support from the website before trying again.");
    EXPECT_EQ(version_of(db_path()), 46);
}

TEST_F(HistoryOpen, AFailedStepOfANewFileNamesTheLastCommittedVersion) {
    steps_.set(47, "CREATE TABLE s47 (x); INSERT INTO missing VALUES (1);");
    const auto failed = open_history_db(db_path(), kNow, steps_.plan());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message,
              "The history database could not be upgraded past v46: no such table: missing. The step that failed "
              "was rolled back, so your data is safe at v46.");
    EXPECT_EQ(version_of(db_path()), 46);
}

TEST_F(HistoryOpen, RunsTheStepsWithForeignKeysOffAndTurnsThemBackOn) {
    // Step 5 leaves a reference dangling that step 6 mends.
    steps_.set(4, "CREATE TABLE parent (id INTEGER PRIMARY KEY); "
                  "CREATE TABLE child (parent_id INTEGER REFERENCES parent(id));");
    steps_.set(5, "INSERT INTO child VALUES (7);");
    steps_.set(6, "INSERT INTO parent VALUES (7);");
    auto db = open_history_db(db_path(), kNow, steps_.plan());
    ASSERT_TRUE(db) << db.error().message;
    EXPECT_EQ(query_i64(*db, "PRAGMA foreign_keys"), 1);
    EXPECT_FALSE(db->exec("INSERT INTO child VALUES (8);"));
}

TEST_F(HistoryOpen, FailsToOpenWithTheOpeningSentence) {
    fs::create_directories(folder_ / "history.db");  // a folder where the file belongs
    const auto failed = open_history_db(db_path(), kNow, steps_.plan());
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().message.starts_with("could not open the history database " + db_path().string() + ": "))
        << failed.error().message;
}

TEST_F(HistoryOpen, StartsWithTheRealStepsOrStopsWithTheRecoveryHelp) {
    auto store = open_history_at_start(folder_.path(), kNow);
    ASSERT_TRUE(store) << store.error().message;
    app_kv_set(**store, "login_offer_shown", "1");
    EXPECT_EQ(app_kv_get(**store, "login_offer_shown"), "1");
    EXPECT_EQ(lock_history_db(**store)->user_version(), kHistorySchemaVersion);
    store->reset();

    TestFolder broken;
    fs::create_directories(broken / "history.db");
    const auto failed = open_history_at_start(broken.path(), kNow);
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().message.starts_with("could not open the history database ")) << failed.error().message;
    EXPECT_NE(failed.error().message.find("\n\nYour records are in " + broken.path().string() +
                                          ". Automatic copies made before each upgrade, and the files a restore "
                                          "replaced, are in " + (broken / "backups").string() + "."),
              std::string::npos)
        << failed.error().message;
}

class HistoryPreMigrationCopies : public ::testing::Test {
protected:
    fs::path backups() const { return folder_ / "backups"; }
    // Copy i (1 = newest) of n, one second apart.
    static std::string name(int i, bool good) {
        return "history-v40-20250101-1200" + std::to_string(60 - i).substr(0, 2) + (good ? "" : ".failed-check") +
               ".db";
    }
    std::vector<std::string> listed() const {
        std::vector<std::string> names;
        for (const auto& copy : list_pre_migration_copies(folder_.path())) names.push_back(copy.file_name);
        return names;
    }
    TestFolder folder_;
};

TEST_F(HistoryPreMigrationCopies, ListsOnlyCopyNamedFilesNewestFirst) {
    fs::create_directories(backups() / "history-v3-20250101-000000.db");  // a folder
    const std::vector<std::string> files = {
        "history-v12-20250303-140509.db",
        "history-v12-20250303-140509-2.db",
        "history-v12-20250303-140509-10.failed-check.db",
        "history-v9-20240101-000000.db",
        "history-v12-20250303-140509.db.partial",
        "history-v12-2025030-140509.db",
        "history-v12-20250303-140509-.db",
        "history-vx-20250303-140509.db",
        "history-v12-20250303-140509.failed-check.db.db",
        "backup-2025.zip",
    };
    for (const auto& file : files) touch(backups() / file, "12345");
    fs::create_symlink(backups() / files[0], backups() / "history-v12-20260101-000000.db");

    const auto copies = list_pre_migration_copies(folder_.path());
    ASSERT_EQ(copies.size(), 4u);
    EXPECT_EQ(copies[0], (PreMigrationCopy{.file_name = files[2], .version = 12, .stamp = "20250303-140509",
                                           .copy_number = 10, .size = 5, .verified = false}));
    EXPECT_EQ(copies[1].file_name, files[1]);
    EXPECT_EQ(copies[2].file_name, files[0]);
    EXPECT_EQ(copies[2].copy_number, 1);
    EXPECT_EQ(copies[3].file_name, files[3]);
    EXPECT_TRUE(copies[3].verified);
    EXPECT_TRUE(list_pre_migration_copies(folder_ / "absent").empty());
}

TEST_F(HistoryPreMigrationCopies, KeepTheNewestFiveAndTheLastGoodOne) {
    fs::create_directories(backups());
    for (int i = 1; i <= 8; ++i) touch(backups() / name(i, true));
    EXPECT_EQ(thin_out_pre_migration_copies(folder_.path()),
              (std::vector<std::string>{name(6, true), name(7, true), name(8, true)}));
    EXPECT_EQ(listed(), (std::vector<std::string>{name(1, true), name(2, true), name(3, true), name(4, true),
                                                  name(5, true)}));

    fs::remove_all(backups());
    fs::create_directories(backups());
    for (int i = 1; i <= 9; ++i) touch(backups() / name(i, i == 7));
    thin_out_pre_migration_copies(folder_.path());
    EXPECT_EQ(listed(), (std::vector<std::string>{name(1, false), name(2, false), name(3, false), name(4, false),
                                                  name(5, false), name(7, true)}));
}

}  // namespace
}  // namespace vostrel::history
