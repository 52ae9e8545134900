#include "agents/history/migrate.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "agents/history/migration_scripts.hpp"
#include "agents/history/rows.hpp"

namespace vostrel::history {
namespace {

// Step n creates table s<n>; steps can be given other scripts and hooks.
class FakePlan {
public:
    FakePlan() {
        for (int step = 1; step <= kHistorySchemaVersion; ++step) {
            scripts_[step] = "CREATE TABLE s" + std::to_string(step) + " (x);";
        }
    }
    void set_script(int step, std::string script) { scripts_[step] = std::move(script); }

    MigrationPlan plan(std::function<std::unique_ptr<StepHooks>(int)> hooks = {}) const {
        return MigrationPlan{.script = [this](int step) -> std::string_view { return scripts_.at(step); },
                             .hooks = std::move(hooks)};
    }

private:
    std::map<int, std::string> scripts_;
};

sql::Connection memory_db() {
    auto db = sql::Connection::open(":memory:");
    if (!db) throw std::runtime_error("test database");
    return std::move(*db);
}

bool has_table(sql::Connection& db, const std::string& name) {
    return query_i64(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '" + name + "'")
               .value_or(0) == 1;
}

TEST(HistoryMigrate, RunsEveryStepInOrderFromANewFileToTheLast) {
    auto db = memory_db();
    FakePlan fake;
    // Each step sees the one before it.
    for (int step = 2; step <= kHistorySchemaVersion; ++step) {
        fake.set_script(step, "CREATE TABLE s" + std::to_string(step) + " AS SELECT * FROM s" +
                                  std::to_string(step - 1) + ";");
    }
    ASSERT_TRUE(migrate_history(db, 0, fake.plan()));
    EXPECT_EQ(db.user_version(), kHistorySchemaVersion);
    EXPECT_TRUE(has_table(db, "s85"));
    EXPECT_TRUE(db.in_autocommit());
}

TEST(HistoryMigrate, AppliesNothingAtOrPastTheLastStepAndRefusesANegativeVersion) {
    auto db = memory_db();
    const FakePlan fake;
    for (const std::int64_t version : {std::int64_t{85}, std::int64_t{86}, std::int64_t{1} << 40}) {
        ASSERT_TRUE(migrate_history(db, version, fake.plan()));
    }
    EXPECT_EQ(query_i64(db, "SELECT COUNT(*) FROM sqlite_master"), 0);
    EXPECT_FALSE(migrate_history(db, -1, fake.plan()));
}

TEST(HistoryMigrate, AFailedStepLeavesTheStepsBeforeItAndTheNextRunResumesThere) {
    FakePlan fake;
    auto fresh = memory_db();
    for (int step = 1; step <= 40; ++step) {
        ASSERT_TRUE(fresh.exec("CREATE TABLE s" + std::to_string(step) + " (x);"));
    }
    ASSERT_TRUE(fresh.set_user_version(40));
    // The first statement of step 50 works, the second fails, the third must not run.
    fake.set_script(50, "-- two tables and a fault\nCREATE TABLE s50 (x);\nINSERT INTO missing VALUES (1);\n"
                        "CREATE TABLE after_fault (x);");
    const auto failed = migrate_history(fresh, 40, fake.plan());
    ASSERT_FALSE(failed);
    EXPECT_NE(failed.error().message.find("missing"), std::string::npos) << failed.error().message;
    EXPECT_EQ(fresh.user_version(), 49);
    EXPECT_TRUE(has_table(fresh, "s49"));
    EXPECT_FALSE(has_table(fresh, "s50"));
    EXPECT_FALSE(has_table(fresh, "after_fault"));
    EXPECT_TRUE(fresh.in_autocommit());

    fake.set_script(50, "CREATE TABLE s50 (x);");
    ASSERT_TRUE(migrate_history(fresh, 49, fake.plan()));
    EXPECT_EQ(fresh.user_version(), kHistorySchemaVersion);
    EXPECT_TRUE(has_table(fresh, "s50"));
}

// Records what it saw; fails after the script when asked to.
class ProbeHooks final : public StepHooks {
public:
    ProbeHooks(std::vector<std::string>& log, int step, bool fail_after)
        : log_(log), step_(step), fail_after_(fail_after) {}
    Result<void> before(sql::Connection& db) override {
        log_.push_back(std::to_string(step_) + " before: table " +
                       (has_table(db, "s" + std::to_string(step_)) ? "present" : "absent"));
        return {};
    }
    Result<void> after(sql::Connection& db) override {
        log_.push_back(std::to_string(step_) + " after: table " +
                       (has_table(db, "s" + std::to_string(step_)) ? "present" : "absent") + ", version " +
                       std::to_string(db.user_version().value_or(-1)));
        if (fail_after_) return fail("ABORT", "the check failed: made up");
        return {};
    }

private:
    std::vector<std::string>& log_;
    int step_;
    bool fail_after_;
};

TEST(HistoryMigrate, RunsHooksAroundTheirStepsScriptInsideItsTransaction) {
    auto db = memory_db();
    const FakePlan fake;
    std::vector<std::string> log;
    bool fail_61 = true;
    const auto plan = fake.plan([&](int step) -> std::unique_ptr<StepHooks> {
        if (step != 44 && step != 61) return nullptr;
        return std::make_unique<ProbeHooks>(log, step, step == 61 && fail_61);
    });
    const auto failed = migrate_history(db, 40, plan);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "the check failed: made up");
    EXPECT_EQ(log, (std::vector<std::string>{"44 before: table absent", "44 after: table present, version 43",
                                              "61 before: table absent", "61 after: table present, version 60"}));
    EXPECT_EQ(db.user_version(), 60);
    EXPECT_FALSE(has_table(db, "s61"));  // the hook's failure undid the script

    fail_61 = false;
    ASSERT_TRUE(migrate_history(db, 60, plan));
    EXPECT_EQ(db.user_version(), kHistorySchemaVersion);
}

}  // namespace
}  // namespace vostrel::history
