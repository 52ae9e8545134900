#include "agents/history/later_upgrades.hpp"
#include "agents/history/migrate.hpp"
#include "agents/history/migration_scripts.hpp"
#include "agents/history/upgrade_checks.hpp"

namespace vostrel::history {

MigrationPlan history_migration_plan() {
    return MigrationPlan{
        .script = migration_script,
        .hooks = [](int step) -> std::unique_ptr<StepHooks> {
            switch (step) {
                case 44: return account_upgrade_hooks();
                case 48: return rule_version_upgrade_hooks();
                case 61: return radar_upgrade_hooks();
                case 64: return identity_review_hooks();
                case 66: return strategy_entry_recovery_hooks();
                default: return nullptr;
            }
        },
    };
}

}  // namespace vostrel::history
