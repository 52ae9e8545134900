#include "agents/settings/app_prefs.hpp"

namespace vostrel::settings {

Result<void> validate_app_prefs(const AppPrefs& prefs) {
    if (prefs.watchdog_no_eval_hours > 72 || prefs.watchdog_lead_failures > 20 ||
        prefs.watchdog_mt_offline_minutes > 1440) {
        return fail("the watchdog waits 0-72 hours, 0-20 failures and 0-1440 minutes");
    }
    return {};
}

AppPrefs app_prefs_to_store(const AppPrefs& stored, AppPrefs received) {
    received.background_notice_shown = stored.background_notice_shown;
    return received;
}

}  // namespace vostrel::settings
