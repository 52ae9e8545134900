#include "agents/tasks/watchdog.hpp"

#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "agents/history/app_kv.hpp"
#include "agents/history/app_kv_keys.hpp"
#include "core/interval.hpp"
#include "core/log.hpp"
#include "core/time.hpp"

namespace vostrel::tasks {
namespace {

constexpr std::string_view kAlertsTarget = "alerts";
constexpr std::string_view kTarget = "vostrel_desktop_lib::watchdog";
constexpr int kSummaryHour = 8;  // local time: no summary earlier in the day
constexpr std::chrono::seconds kTickPeriod{60};

// "%a %H:%M" in the computer's zone, e.g. "Tue 14:05".
std::optional<std::string> local_weekday_time(std::int64_t unix_ms) {
    const auto local = time::local_time(unix_ms);
    if (!local) return std::nullopt;
    return fmt::format("{} {:02}:{:02}", time::weekday_short_name(local->weekday), local->hour, local->minute);
}

}  // namespace

Watchdog::Watchdog(WatchdogInputs inputs) : in_(std::move(inputs)) {
    if (!in_.clock) in_.clock = std::make_shared<time::SystemWallClock>();
}

void Watchdog::tick(std::stop_token stop) {
    const TickReadings readings = gather(in_.clock->now_ms());
    if (!readings.prefs.watchdog) {
        // Switched off: problems go away without a recovery message.
        clear();
        return;
    }
    announce(judge_.detect(readings));
    daily_summary(readings, stop);
}

TickReadings Watchdog::gather(std::int64_t now_ms) const {
    TickReadings readings;
    readings.now_ms = now_ms;
    {
        auto settings = settings::lock_settings(*in_.settings);
        readings.prefs = settings->prefs;
        readings.desk = settings->desk;
        readings.ai_enabled = settings->ai_enabled;
    }
    if (in_.engine) readings.engine = in_.engine->status(now_ms);
    if (in_.calendar_note && calendar_note_wanted(readings.desk, now_ms)) {
        readings.calendar_note = in_.calendar_note(now_ms, readings.desk.auto_calendar_max_age_hours);
    }
    auto lead = in_.state->lead();
    readings.last_check_ms = lead.last_check_ms;
    readings.failures = lead.failures;
    readings.last_failure = std::move(lead.last_failure);
    if (in_.troubled_tasks) {
        for (auto& record : in_.troubled_tasks()) {
            if (record.stopped) readings.stopped_tasks.push_back(std::move(record.name));
        }
    }
    return readings;
}

void Watchdog::clear() {
    judge_.clear();
    in_.state->replace_problems({});
}

void Watchdog::announce(const std::vector<Problem>& problems) {
    const auto announcement = judge_.announce(problems);
    // The list always carries the latest texts; the trader is told only once.
    in_.state->replace_problems(problems);
    for (const auto& problem : announcement.raised) {
        log::warn(kAlertsTarget, "watchdog: {}: {}", problem.title, problem.body);
        send(problem_alert(problem));
    }
    for (const ProblemKey key : announcement.cleared) send(recovery_alert(key));
}

void Watchdog::daily_summary(const TickReadings& readings, std::stop_token stop) {
    if (!readings.prefs.watchdog_daily_summary || !readings.desk.auto_execute || !readings.engine) return;
    const auto local = time::local_time(readings.now_ms);
    if (!local || local->hour < kSummaryHour) return;
    const std::string today = time::format_date(local->date);
    if (summary_sent_on_ == today) return;
    if (history::app_kv_get(*in_.history, history::kv_key::watchdog_summary_day) == today) {
        summary_sent_on_ = today;
        return;
    }
    // Stored before the summary is built, so a summary that fails later is
    // not repeated that day.
    Result<void> stored;
    {
        auto db = history::lock_history_db(*in_.history);
        stored = history::app_kv_set_conn(*db, history::kv_key::watchdog_summary_day, today);
    }
    if (!stored) log::warn(kTarget, "the day of the daily self-check could not be stored: {}", stored.error().message);
    summary_sent_on_ = today;

    SummaryFacts facts;
    facts.ea_online = readings.engine->ea_online;
    if (readings.last_check_ms) facts.last_check_local = local_weekday_time(*readings.last_check_ms);
    facts.failures = readings.failures;
    facts.calendar_out_of_date = readings.calendar_note.has_value();
    if (const auto types = in_.engine->open_position_types(stop)) facts.open_positions = count_open_positions(*types);
    facts.unprotected = readings.engine->unprotected;
    send(summary_alert(facts));
}

void Watchdog::send(const WatchdogAlert& alert) const {
    if (in_.send_alert) in_.send_alert(alert);
}

MakeWork watchdog_work(WatchdogInputs inputs) {
    return [inputs = std::move(inputs)] {
        return Work([inputs](std::stop_token stop) {
            Watchdog watchdog(inputs);
            Interval interval(kTickPeriod, MissedTicks::burst);
            // The first tick completes at once and is only consumed: the first
            // check comes a full period after the run starts.
            if (!interval.tick(stop)) return;
            while (interval.tick(stop)) watchdog.tick(stop);
        });
    };
}

}  // namespace vostrel::tasks
