#include "agents/tasks/watchdog_problems.hpp"

#include <algorithm>
#include <chrono>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/text_utf8.hpp"
#include "core/time.hpp"

namespace vostrel::tasks {
namespace {

constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kMinuteMs = 60'000;
// The lead gets three scan intervals before it counts as stalled.
constexpr std::int64_t kScanIntervalsMs = 3 * kMinuteMs;
constexpr std::size_t kLastFailureChars = 140;
constexpr int kWeekendHour = 21;  // UTC: the market closes Friday and opens Sunday at this hour

bool contains(const std::vector<ProblemKey>& keys, ProblemKey key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

Problem no_eval_problem(std::int64_t hours, std::uint32_t scan_minutes) {
    return {"Auto mode hasn't looked at the market",
            fmt::format("Auto mode is on and MetaTrader is connected, but the lead hasn't checked the market for "
                        "{} hours (it should every {} minutes). Open the app: Health checks says what is wrong. "
                        "Nothing was placed meanwhile.",
                        hours, scan_minutes),
            ProblemKey::no_eval};
}

Problem lead_failures_problem(std::uint32_t failures, const std::optional<std::string>& last_failure) {
    const std::string last =
        last_failure ? fmt::format(" (last: {})", text::cut_to_code_points(*last_failure, kLastFailureChars)) : "";
    return {fmt::format("The lead failed {} times in a row", failures),
            fmt::format("Auto mode can't get answers from the AI provider, so no new ideas are made{}. Check "
                        "Settings \u2192 AI provider (key, credit, the provider's status). Open trades keep their "
                        "stops.",
                        last),
            ProblemKey::lead_failures};
}

Problem mt_offline_problem(std::int64_t minutes) {
    return {"MetaTrader is offline while auto mode is on",
            fmt::format("The app hasn't heard from Corvale for {} minutes. Auto mode can't trade, and the app "
                        "can't watch your open trades' stops or the daily loss limit; stops already at the broker "
                        "still work. Check that MetaTrader is running, logged in and Corvale is on a chart.",
                        minutes),
            ProblemKey::mt_offline};
}

Problem calendar_problem(const std::string& note) {
    return {"Auto mode is waiting for the economic calendar",
            fmt::format("New auto-mode trades wait: {}. Refresh it on the News page, or check your internet "
                        "connection.",
                        note),
            ProblemKey::calendar};
}

Problem tasks_problem(const std::vector<std::string>& names) {
    return {"A background task stopped",
            fmt::format("{} stopped after repeated errors and no longer runs. Restart the app.",
                        fmt::join(names, ", ")),
            ProblemKey::tasks};
}

}  // namespace

std::string_view problem_key_name(ProblemKey key) {
    switch (key) {
        case ProblemKey::no_eval: return "no_eval";
        case ProblemKey::lead_failures: return "lead_failures";
        case ProblemKey::mt_offline: return "mt_offline";
        case ProblemKey::calendar: return "calendar";
        case ProblemKey::tasks: return "tasks";
    }
    return "tasks";
}

bool market_open(std::int64_t unix_ms) {
    const auto utc = time::utc_time(unix_ms);
    if (!utc) return true;  // beyond the calendar's years: no weekend to keep
    const bool after_close_hour = utc->hour >= kWeekendHour;
    if (utc->weekday == std::chrono::Saturday) return false;
    if (utc->weekday == std::chrono::Friday) return !after_close_hour;
    if (utc->weekday == std::chrono::Sunday) return after_close_hour;
    return true;
}

bool checks_expected(const TickReadings& readings) {
    const auto& engine = readings.engine;
    return readings.desk.scan_enabled && readings.desk.trader != "rules" && readings.ai_enabled && engine &&
           engine->ea_online && !engine->daily_loss_hit && !engine->trading_halted && !engine->outside_sessions &&
           market_open(readings.now_ms);
}

bool calendar_note_wanted(const settings::DeskSettings& desk, std::int64_t now_ms) {
    return desk.auto_execute && desk.auto_event_buffer_minutes != 0 && desk.auto_calendar_max_age_hours != 0 &&
           market_open(now_ms);
}

std::vector<Problem> WatchdogJudge::detect(const TickReadings& r) {
    const std::int64_t now = r.now_ms;
    // The offline clock runs whether auto mode is on or off, so a stretch that
    // began before auto mode was switched on counts in full.
    if (r.engine && !r.engine->ea_online) {
        if (!offline_since_) offline_since_ = now;
    } else {
        offline_since_.reset();
    }

    std::vector<Problem> problems;
    if (!r.desk.auto_execute) {
        expected_since_.reset();
        return problems;
    }

    if (!checks_expected(r)) {
        expected_since_.reset();
    } else {
        if (!expected_since_) expected_since_ = now;
        const std::uint32_t hours = r.prefs.watchdog_no_eval_hours;
        if (hours != 0) {
            const std::int64_t since = std::max(*expected_since_, r.last_check_ms.value_or(0));
            const std::int64_t elapsed = now - since;
            const std::int64_t threshold = std::max(static_cast<std::int64_t>(hours) * kHourMs,
                                                    static_cast<std::int64_t>(r.desk.scan_minutes) * kScanIntervalsMs);
            if (elapsed >= threshold) problems.push_back(no_eval_problem(elapsed / kHourMs, r.desk.scan_minutes));
        }
    }

    const std::uint32_t failure_limit = r.prefs.watchdog_lead_failures;
    if (failure_limit != 0 && r.failures >= failure_limit) {
        problems.push_back(lead_failures_problem(r.failures, r.last_failure));
    }

    if (offline_since_ && r.prefs.watchdog_mt_offline_minutes != 0) {
        const std::int64_t minutes = (now - *offline_since_) / kMinuteMs;
        if (minutes >= r.prefs.watchdog_mt_offline_minutes) problems.push_back(mt_offline_problem(minutes));
    }

    if (r.calendar_note) problems.push_back(calendar_problem(*r.calendar_note));

    if (!r.stopped_tasks.empty()) problems.push_back(tasks_problem(r.stopped_tasks));
    return problems;
}

WatchdogJudge::Announcement WatchdogJudge::announce(const std::vector<Problem>& problems) {
    Announcement announcement;
    std::vector<ProblemKey> keys;
    for (const auto& problem : problems) {
        keys.push_back(problem.key);
        if (!contains(active_, problem.key)) announcement.raised.push_back(problem);
    }
    for (const ProblemKey key : active_) {
        if (!contains(keys, key)) announcement.cleared.push_back(key);
    }
    active_ = std::move(keys);
    return announcement;
}

void WatchdogJudge::clear() {
    active_.clear();
    expected_since_.reset();
    offline_since_.reset();
}

WatchdogAlert problem_alert(const Problem& problem) {
    return {problem.title, problem.body, "risk", true, true, true, true};
}

WatchdogAlert recovery_alert(ProblemKey key) {
    std::string body;
    switch (key) {
        case ProblemKey::no_eval: body = "Auto mode is checking the market again."; break;
        case ProblemKey::lead_failures: body = "The lead is answering again."; break;
        case ProblemKey::mt_offline: body = "MetaTrader is connected again."; break;
        case ProblemKey::calendar: body = "The economic calendar is up to date again."; break;
        case ProblemKey::tasks: body = "Back to normal."; break;
    }
    return {"Auto mode: back to normal", std::move(body), "risk", false, false, true, true};
}

WatchdogAlert summary_alert(const SummaryFacts& facts) {
    std::vector<std::string> parts;
    parts.emplace_back(facts.ea_online ? "MetaTrader connected" : "MetaTrader offline");
    parts.push_back(facts.last_check_local ? fmt::format("last market check {}", *facts.last_check_local)
                                           : "no market check yet since the app started");
    parts.push_back(facts.failures != 0 ? fmt::format("{} lead failure(s) in a row", facts.failures)
                                        : "the lead answering");
    parts.emplace_back(facts.calendar_out_of_date ? "calendar out of date" : "calendar up to date");
    parts.push_back(facts.open_positions ? fmt::format("{} open position(s)", *facts.open_positions)
                                         : "open positions unknown");
    if (facts.unprotected != 0) parts.push_back(fmt::format("{} without a stop", facts.unprotected));
    return {"Daily self-check", fmt::format("Auto mode is on: {}.", fmt::join(parts, ", ")), "trades", false, false,
            false, true};
}

std::size_t count_open_positions(const std::vector<std::string>& row_types) {
    return static_cast<std::size_t>(std::count_if(row_types.begin(), row_types.end(), [](const std::string& type) {
        return type == "BUY" || type == "SELL";
    }));
}

}  // namespace vostrel::tasks
