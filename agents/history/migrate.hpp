#pragma once
// The schema step runner of "history.db". Step n takes the schema from
// version n-1 to n: its script, the program code some steps run around it,
// and the new version number are committed together, so a failed step
// leaves the database exactly at n-1 and the next start resumes at n.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "core/result.hpp"
#include "core/sqlite.hpp"

namespace vostrel::history {

// Program code a step runs inside its transaction: before() ahead of the
// script, after() once it has run. Either failing fails the step.
class StepHooks {
public:
    virtual ~StepHooks() = default;
    virtual Result<void> before(sql::Connection&) { return {}; }
    virtual Result<void> after(sql::Connection& db) = 0;
};

// What the runner applies: the script of each step 1..kHistorySchemaVersion
// and the hooks of the steps that have any (nullptr otherwise).
struct MigrationPlan {
    std::function<std::string_view(int step)> script;
    std::function<std::unique_ptr<StepHooks>(int step)> hooks;
};

// The compiled scripts with the data upgrades of steps 44, 48, 61, 64 and 66.
MigrationPlan history_migration_plan();

// Applies the steps after `stored_version` in order and stops at the first
// error, which is returned with SQLite's own text. A version at or past the
// last step applies nothing. Foreign-key enforcement is the caller's to set.
Result<void> migrate_history(sql::Connection& db, std::int64_t stored_version,
                             const MigrationPlan& plan = history_migration_plan());

}  // namespace vostrel::history
