#include "agents/history/startup.hpp"

#include <fmt/format.h>

#include "agents/history/open_history.hpp"

namespace vostrel::history {

std::string recovery_help_text(const std::filesystem::path& data_dir) {
    const std::string records = data_dir.string();
    return fmt::format(
        "Your records are in {0}. Automatic copies made before each upgrade, and the files a restore replaced, are "
        "in {1}. A restore you started waits in {2}.\n\nTo go back to a copy: quit the app (also from the tray), "
        "move history.db, history.db-wal and history.db-shm out of {0} (keep them), copy the copy you want into {0} "
        "and rename it history.db, then start the app. Help \u2192 Settings: Backup & restore and docs/RECOVERY.md "
        "have the steps. Send the app's log from {3} to support if it happens again.",
        records, (data_dir / "backups").string(), (data_dir / "restore-pending").string(),
        (data_dir / "logs").string());
}

Result<SharedHistoryStore> open_history_at_start(const std::filesystem::path& data_dir, std::int64_t now_ms) {
    auto store = open_history_store(data_dir, now_ms);
    if (!store) return fail(store.error().message + "\n\n" + recovery_help_text(data_dir));
    return store;
}

}  // namespace vostrel::history
