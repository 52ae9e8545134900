#pragma once
// Joins the engine's challenge to the rest of the program: the change hook
// that writes every change to the challenge's row, the start-up load of the
// active challenge, the challenge's log lines, and its news blackouts around
// the economic calendar's high-impact releases.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "agents/history/history_store.hpp"
#include "agents/tasks/supervisor.hpp"
#include "app/app_state.hpp"
#include "core/result.hpp"
#include "engine/challenge/challenge_record.hpp"
#include "engine/core/engine.hpp"
#include "engine/risk/blackout.hpp"

namespace vostrel::app {

inline constexpr std::string_view kChallengeTarget = "challenge";

// One release of the economic calendar.
struct CalendarRelease {
    std::int64_t at_ms = 0;
    std::string currency;
    std::string title;
    std::string impact;
};

// The releases from `from_ms` up to, not including, `to_ms`, ordered by
// time, currency, title.
using CalendarReader = std::function<Result<std::vector<CalendarRelease>>(std::int64_t from_ms, std::int64_t to_ms)>;

// The calendar of this build: it knows no releases yet.
Result<std::vector<CalendarRelease>> no_calendar_releases(std::int64_t from_ms, std::int64_t to_ms);

// Registers the hook, then loads the newest active challenge into the engine.
void install_challenge_hook(engine::Engine& engine, history::SharedHistoryStore history);

// The hook's body: writes the change to the challenge's row; a failure is logged.
void save_changed_challenge(history::HistoryStore& history, const challenge::Challenge& challenge);

// The info line of the rules, and a warning when the auto-flatten is on.
void log_challenge_rules(std::string_view label, const challenge::Challenge& challenge);

// The blackout of one release: the window of `news_minutes` (0 taken as 1)
// on each side; currency "" or "all" covers every symbol.
risk::Blackout challenge_blackout_from_event(const CalendarRelease& release, std::uint32_t news_minutes);

// Rebuilds the engine's challenge blackout list from the calendar: empty
// without a challenge that forbids news trading; an unreadable calendar
// gives no releases.
void refresh_challenge_blackouts(engine::Engine& engine, const CalendarReader& calendar);

// The "challenge news" task: a refresh at once, then one 300 seconds after
// the end of each refresh, until stopped.
tasks::MakeWork challenge_news_task(std::shared_ptr<engine::Engine> engine, CalendarReader calendar);

}  // namespace vostrel::app
