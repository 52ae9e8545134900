#include "agents/history/migrate.hpp"

#include <string>

#include "agents/history/migration_scripts.hpp"
#include "core/sqlite_transaction.hpp"

namespace vostrel::history {
namespace {

Result<void> run_step(sql::Connection& db, int step, const MigrationPlan& plan) {
    // Rolled back by its destructor unless the commit below succeeds.
    auto transaction = sql::Transaction::begin(db, sql::BeginMode::deferred);
    if (!transaction) return std::unexpected(transaction.error());

    const std::unique_ptr<StepHooks> hooks = plan.hooks ? plan.hooks(step) : nullptr;
    if (hooks) {
        if (auto ready = hooks->before(db); !ready) return ready;
    }
    if (auto ran = db.exec(plan.script(step)); !ran) return ran;
    if (hooks) {
        if (auto checked = hooks->after(db); !checked) return checked;
    }
    if (auto versioned = db.set_user_version(step); !versioned) return versioned;
    return transaction->commit();
}

}  // namespace

Result<void> migrate_history(sql::Connection& db, std::int64_t stored_version, const MigrationPlan& plan) {
    if (stored_version < 0) {
        return fail("the stored schema version " + std::to_string(stored_version) +
                    " is not one this app ever wrote");
    }
    for (std::int64_t step = stored_version + 1; step <= kHistorySchemaVersion; ++step) {
        if (auto applied = run_step(db, static_cast<int>(step), plan); !applied) return applied;
    }
    return {};
}

}  // namespace vostrel::history
