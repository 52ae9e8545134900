#pragma once
// The auto-mode watchdog: once a minute it looks at the running system,
// tells the trader once when a problem comes up and once when it goes away,
// and sends one "Daily self-check" a day while auto mode is on. It runs as
// the supervised task "auto mode watchdog" and never returns on its own.
//
// Its sources plug in one by one. Until a source exists, the problems that
// need it are not judged: without an engine there is no stalled-lead or
// offline-MetaTrader problem and no daily summary; without the calendar
// source no calendar problem; without an alert sender a new problem is only
// logged and listed for the Health page.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "agents/history/history_store.hpp"
#include "agents/settings/settings_save.hpp"
#include "agents/tasks/supervisor.hpp"
#include "agents/tasks/task_health.hpp"
#include "agents/tasks/watchdog_problems.hpp"
#include "agents/tasks/watchdog_state.hpp"
#include "core/clock.hpp"

namespace vostrel::tasks {

// What the watchdog asks of the trading engine.
class WatchdogEngine {
public:
    virtual ~WatchdogEngine() = default;
    // The connection, halt and day state, whether `now_ms` lies outside the
    // trading sessions, and the unacknowledged stop-protection records.
    virtual EngineReading status(std::int64_t now_ms) = 0;
    // The TYPE of every row of an open-positions request sent under the
    // source "watchdog"; nothing when the request fails or is refused.
    virtual std::optional<std::vector<std::string>> open_position_types(std::stop_token stop) = 0;
};

// The economic calendar's note for auto mode at `now_ms` ("the economic
// calendar was last updated ..."), or nothing when it is fresh enough.
using CalendarNoteSource = std::function<std::optional<std::string>(std::int64_t now_ms, std::uint32_t max_age_hours)>;

// Hands an alert to the trade-alert path; nothing is awaited.
using WatchdogAlertSender = std::function<void(const WatchdogAlert&)>;

struct WatchdogInputs {
    std::shared_ptr<WatchdogState> state;
    std::shared_ptr<settings::SettingsCell> settings;
    history::SharedHistoryStore history;  // keeps the day of the latest summary
    std::function<std::vector<TaskHealth>()> troubled_tasks;
    std::shared_ptr<const time::WallClock> clock;
    std::shared_ptr<WatchdogEngine> engine;  // none yet: see above
    CalendarNoteSource calendar_note;        // none yet: see above
    WatchdogAlertSender send_alert;          // none yet: see above
};

// One run of the task: the memory of what the trader was told, and its ticks.
class Watchdog {
public:
    explicit Watchdog(WatchdogInputs inputs);

    // One check of the system at the clock's current time.
    void tick(std::stop_token stop = {});

private:
    TickReadings gather(std::int64_t now_ms) const;
    void clear();
    void announce(const std::vector<Problem>& problems);
    void daily_summary(const TickReadings& readings, std::stop_token stop);
    void send(const WatchdogAlert& alert) const;

    WatchdogInputs in_;
    WatchdogJudge judge_;
    // The day of the latest summary this run sent, so a summary day that
    // cannot be stored does not bring the summary back every minute.
    std::optional<std::string> summary_sent_on_;
};

// The work of "auto mode watchdog": the first check a minute after the run
// starts, then every minute; late ticks are caught up back to back.
MakeWork watchdog_work(WatchdogInputs inputs);

}  // namespace vostrel::tasks
