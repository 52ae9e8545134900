#pragma once
// What the auto-mode watchdog judges at one tick: which problems hold, which
// of them are new or gone since the trader was last told, and the texts of
// its alerts and of the daily self-check. No clocks, locks or sources here:
// a tick gathers its readings first and hands them in.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/settings/app_prefs.hpp"
#include "agents/settings/desk_settings.hpp"

namespace vostrel::tasks {

// In detection (and announcement) order.
enum class ProblemKey { no_eval, lead_failures, mt_offline, calendar, tasks };

// "no_eval", "lead_failures", "mt_offline", "calendar", "tasks".
std::string_view problem_key_name(ProblemKey key);

struct Problem {
    std::string title;
    std::string body;
    ProblemKey key;
    friend bool operator==(const Problem&, const Problem&) = default;
};

// What the engine tells one tick.
struct EngineReading {
    bool ea_online = false;
    bool daily_loss_hit = false;   // the day is stopped by the daily loss limit
    bool trading_halted = false;
    bool outside_sessions = false;  // sessions are set and now lies in none of them
    std::uint32_t unprotected = 0;  // stop-protection records not acknowledged
};

struct TickReadings {
    std::int64_t now_ms = 0;
    settings::AppPrefs prefs;
    settings::DeskSettings desk;
    bool ai_enabled = false;
    // Absent while the program has no engine: the problems and the summary
    // that need it are not judged.
    std::optional<EngineReading> engine;
    std::optional<std::int64_t> last_check_ms;  // the lead's latest market check
    std::uint32_t failures = 0;                 // lead turns failed in a row
    std::optional<std::string> last_failure;
    std::optional<std::string> calendar_note;
    std::vector<std::string> stopped_tasks;
};

// False from Friday 21:00 UTC to Sunday 21:00 UTC, true otherwise.
bool market_open(std::int64_t unix_ms);

// Whether the lead should be looking at the market now (auto mode aside).
bool checks_expected(const TickReadings& readings);

// Whether this tick asks for the economic calendar's note at all.
bool calendar_note_wanted(const settings::DeskSettings& desk, std::int64_t now_ms);

// The watchdog's memory between ticks; a restarted task starts with a new one.
class WatchdogJudge {
public:
    // The problems that hold at this tick, in key order. Keeps the clocks of
    // the expected-checks and the offline stretches.
    std::vector<Problem> detect(const TickReadings& readings);

    struct Announcement {
        std::vector<Problem> raised;      // new since the last announcement, in the tick's order
        std::vector<ProblemKey> cleared;  // gone, in the order they were announced
    };
    // Compares with what the trader was already told and remembers this tick's keys.
    Announcement announce(const std::vector<Problem>& problems);

    // Forgets everything without announcing anything.
    void clear();

    const std::vector<ProblemKey>& active_keys() const { return active_; }

private:
    std::vector<ProblemKey> active_;
    std::optional<std::int64_t> expected_since_;
    std::optional<std::int64_t> offline_since_;
};

// One alert of the watchdog, with its kind and the four switches of the
// trade-alert path.
struct WatchdogAlert {
    std::string title;
    std::string body;
    std::string_view kind;  // "risk" or "trades"
    bool urgent = false;
    bool desktop_notification = false;
    bool screen_event = false;
    bool phone_push = false;
    friend bool operator==(const WatchdogAlert&, const WatchdogAlert&) = default;
};

WatchdogAlert problem_alert(const Problem& problem);
WatchdogAlert recovery_alert(ProblemKey key);

// The facts of one daily self-check.
struct SummaryFacts {
    bool ea_online = false;
    std::optional<std::string> last_check_local;  // "%a %H:%M"
    std::uint32_t failures = 0;
    bool calendar_out_of_date = false;
    std::optional<std::size_t> open_positions;
    std::uint32_t unprotected = 0;
};

WatchdogAlert summary_alert(const SummaryFacts& facts);

// Open positions among the TYPE values of a position listing: exactly
// "BUY" or "SELL" (pending orders carry other types).
std::size_t count_open_positions(const std::vector<std::string>& row_types);

}  // namespace vostrel::tasks
