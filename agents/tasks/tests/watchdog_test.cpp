// The auto-mode watchdog: its judgement tick by tick on a clock the test
// sets, its alerts, and the once-a-day self-check.

#include "agents/tasks/watchdog.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "agents/history/app_kv.hpp"
#include "agents/history/app_kv_keys.hpp"
#include "core/time.hpp"

namespace vostrel::tasks {
namespace {

constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 60 * kMinute;

std::int64_t utc_ms(int year, unsigned month, unsigned day, int hour, int minute = 0) {
    const time::Date date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
    return (time::days_from_civil(date) * 86'400 + hour * 3'600 + minute * 60) * 1'000;
}

// Monday 3 June 2024, 10:00 UTC: the market is open.
const std::int64_t kMonday = utc_ms(2024, 6, 3, 10);

std::vector<ProblemKey> keys_of(const std::vector<Problem>& problems) {
    std::vector<ProblemKey> keys;
    for (const auto& problem : problems) keys.push_back(problem.key);
    return keys;
}

TickReadings watched_auto_mode() {
    TickReadings readings;
    readings.desk.auto_execute = true;
    readings.desk.scan_enabled = true;
    readings.desk.trader = "lead";
    readings.ai_enabled = true;
    readings.engine = EngineReading{.ea_online = true};
    return readings;
}

TEST(WatchdogMarket, ClosesFromFridayEveningToSundayEveningUtc) {
    const std::vector<std::pair<std::int64_t, bool>> rows = {
        {utc_ms(2024, 6, 7, 20, 59), true},  {utc_ms(2024, 6, 7, 21), false}, {utc_ms(2024, 6, 8, 12), false},
        {utc_ms(2024, 6, 9, 20, 59), false}, {utc_ms(2024, 6, 9, 21), true},  {kMonday, true},
    };
    for (const auto& [at, open] : rows) EXPECT_EQ(market_open(at), open) << at;

    settings::DeskSettings desk;
    desk.auto_execute = true;
    EXPECT_TRUE(calendar_note_wanted(desk, kMonday));
    EXPECT_FALSE(calendar_note_wanted(desk, utc_ms(2024, 6, 8, 12))) << "no calendar problem at the weekend";
    desk.auto_event_buffer_minutes = 0;
    EXPECT_FALSE(calendar_note_wanted(desk, kMonday));
}

// One tick of a scenario: what changes before it, and what the judge finds.
struct Step {
    std::int64_t at;
    std::function<void(TickReadings&)> change;
    std::vector<ProblemKey> holds;
    std::vector<ProblemKey> raised;
    std::vector<ProblemKey> cleared;
    std::string body_part;  // found in the body of the last problem that holds
};

struct Scenario {
    std::string name;
    std::function<void(TickReadings&)> setup;
    std::vector<Step> steps;
};

TEST(WatchdogJudge, DecidesEachTickFromItsReadingsAndItsClocks) {
    using K = ProblemKey;
    const auto offline = [](TickReadings& r) { r.engine->ea_online = false; };
    const auto online = [](TickReadings& r) { r.engine->ea_online = true; };
    const std::vector<Scenario> scenarios = {
        {"three scan intervals outweigh the hours",
         [](TickReadings& r) { r.desk.scan_minutes = 120; },
         {{kMonday, {}, {}, {}, {}, ""},
          {kMonday + 3 * kHour, {}, {}, {}, {}, ""},
          {kMonday + 6 * kHour - kMinute, {}, {}, {}, {}, ""},
          {kMonday + 6 * kHour, {}, {K::no_eval}, {K::no_eval}, {}, "for 6 hours (it should every 120 minutes)"},
          {kMonday + 7 * kHour, {}, {K::no_eval}, {}, {}, "for 7 hours"}}},
        {"counted from the later of the stretch's start and the last check; a check clears it",
         [](TickReadings& r) {
             r.desk.scan_minutes = 30;
             r.last_check_ms = kMonday + kHour;
         },
         {{kMonday, {}, {}, {}, {}, ""},
          {kMonday + 3 * kHour, {}, {}, {}, {}, ""},
          {kMonday + 4 * kHour, {}, {K::no_eval}, {K::no_eval}, {}, "for 3 hours (it should every 30 minutes)"},
          {kMonday + 5 * kHour, [](TickReadings& r) { r.last_check_ms = kMonday + 5 * kHour; }, {}, {},
           {K::no_eval}, ""}}},
        {"the weekend restarts the clock on Sunday evening",
         [](TickReadings& r) { r.desk.scan_minutes = 30; },
         {{utc_ms(2024, 6, 7, 20), {}, {}, {}, {}, ""},
          {utc_ms(2024, 6, 8, 12), {}, {}, {}, {}, ""},
          {utc_ms(2024, 6, 9, 21), {}, {}, {}, {}, ""},
          {utc_ms(2024, 6, 9, 23, 59), {}, {}, {}, {}, ""},
          {utc_ms(2024, 6, 10, 0), {}, {K::no_eval}, {K::no_eval}, {}, "for 3 hours"}}},
        {"the rule-based trader is not watched",
         [](TickReadings& r) { r.desk.trader = "rules"; },
         {{kMonday, {}, {}, {}, {}, ""}, {kMonday + 10 * kHour, {}, {}, {}, {}, ""}}},
        {"both traders are watched like the lead",
         [](TickReadings& r) { r.desk.trader = "both"; },
         {{kMonday, {}, {}, {}, {}, ""}, {kMonday + 10 * kHour, {}, {K::no_eval}, {K::no_eval}, {}, ""}}},
        {"fourteen minutes offline raise nothing",
         {},
         {{kMonday, offline, {}, {}, {}, ""},
          {kMonday + 14 * kMinute, {}, {}, {}, {}, ""},
          {kMonday + 15 * kMinute, online, {}, {}, {}, ""}}},
        {"fifteen whole minutes offline, then back",
         {},
         {{kMonday, offline, {}, {}, {}, ""},
          {kMonday + 15 * kMinute - 1, {}, {}, {}, {}, ""},
          {kMonday + 15 * kMinute, {}, {K::mt_offline}, {K::mt_offline}, {}, "for 15 minutes"},
          {kMonday + 16 * kMinute, online, {}, {}, {K::mt_offline}, ""}}},
        {"an offline stretch before auto mode counts in full",
         [](TickReadings& r) { r.desk.auto_execute = false; },
         {{kMonday, offline, {}, {}, {}, ""},
          {kMonday + 60 * kMinute, {}, {}, {}, {}, ""},
          {kMonday + 61 * kMinute, [](TickReadings& r) { r.desk.auto_execute = true; }, {K::mt_offline},
           {K::mt_offline}, {}, "for 61 minutes"}}},
        {"lead failures: told once, the title follows the count, a success clears it",
         [](TickReadings& r) { r.failures = 2; },
         {{kMonday, {}, {}, {}, {}, ""},
          {kMonday + kMinute, [](TickReadings& r) { r.failures = 3; }, {K::lead_failures}, {K::lead_failures}, {},
           "no new ideas are made. Check"},
          {kMonday + 2 * kMinute, [](TickReadings& r) { r.failures = 4; }, {K::lead_failures}, {}, {}, ""},
          {kMonday + 3 * kMinute, [](TickReadings& r) { r.failures = 0; }, {}, {}, {K::lead_failures}, ""}}},
        {"a threshold of 0 switches its problem off",
         [](TickReadings& r) {
             r.prefs.watchdog_no_eval_hours = 0;
             r.prefs.watchdog_lead_failures = 0;
             r.prefs.watchdog_mt_offline_minutes = 0;
             r.failures = 20;
         },
         {{kMonday, {}, {}, {}, {}, ""},
          {kMonday + 10 * kHour, {}, {}, {}, {}, ""},
          {kMonday + 20 * kHour, offline, {}, {}, {}, ""},
          {kMonday + 30 * kHour, {}, {}, {}, {}, ""}}},
        {"without an engine only the problems of the other sources are judged",
         [](TickReadings& r) { r.engine.reset(); },
         {{kMonday, {}, {}, {}, {}, ""},
          {kMonday + 10 * kHour, [](TickReadings& r) { r.failures = 3; }, {K::lead_failures}, {K::lead_failures},
           {}, ""}}},
        {"switching auto mode off clears every problem",
         [](TickReadings& r) { r.failures = 3; },
         {{kMonday, offline, {K::lead_failures}, {K::lead_failures}, {}, ""},
          {kMonday + 15 * kMinute, {}, {K::lead_failures, K::mt_offline}, {K::mt_offline}, {}, ""},
          {kMonday + 16 * kMinute, [](TickReadings& r) { r.desk.auto_execute = false; }, {}, {},
           {K::lead_failures, K::mt_offline}, ""}}},
    };
    for (const auto& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        TickReadings readings = watched_auto_mode();
        if (scenario.setup) scenario.setup(readings);
        WatchdogJudge judge;
        for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
            const Step& step = scenario.steps[i];
            SCOPED_TRACE("tick " + std::to_string(i));
            if (step.change) step.change(readings);
            readings.now_ms = step.at;
            const auto problems = judge.detect(readings);
            const auto announcement = judge.announce(problems);
            EXPECT_EQ(keys_of(problems), step.holds);
            EXPECT_EQ(keys_of(announcement.raised), step.raised);
            EXPECT_EQ(announcement.cleared, step.cleared);
            if (!step.body_part.empty() && !problems.empty()) {
                EXPECT_NE(problems.back().body.find(step.body_part), std::string::npos) << problems.back().body;
            }
        }
    }
}

TEST(WatchdogJudge, SeveralProblemsComeInKeyOrderWithTheirTexts) {
    TickReadings readings = watched_auto_mode();
    readings.engine->ea_online = false;
    readings.failures = 3;
    readings.last_failure = std::string(150, 'e');
    readings.calendar_note = "the economic calendar hasn't loaded yet";
    readings.stopped_tasks = {"journal", "news"};
    WatchdogJudge judge;
    readings.now_ms = kMonday;
    judge.detect(readings);
    readings.now_ms = kMonday + 15 * kMinute;
    const auto problems = judge.detect(readings);
    ASSERT_EQ(keys_of(problems), (std::vector{ProblemKey::lead_failures, ProblemKey::mt_offline,
                                              ProblemKey::calendar, ProblemKey::tasks}));
    EXPECT_EQ(problems[0].title, "The lead failed 3 times in a row");
    EXPECT_NE(problems[0].body.find("are made (last: " + std::string(140, 'e') + "). Check Settings"),
              std::string::npos);
    EXPECT_EQ(problems[2].body,
              "New auto-mode trades wait: the economic calendar hasn't loaded yet. Refresh it on the News page, or "
              "check your internet connection.");
    EXPECT_EQ(problems[3].body, "journal, news stopped after repeated errors and no longer runs. Restart the app.");
}

TEST(WatchdogState, KeepsTheLatestCheckTheFailureCountAndTheCutText) {
    WatchdogState state;
    EXPECT_EQ(state.lead().last_check_ms, std::nullopt);
    state.record_market_check(5'000);
    state.record_market_check(4'000);  // older: never moves it back
    EXPECT_EQ(state.lead().last_check_ms, 5'000);

    state.record_lead_failure(std::string(500, 'x'));
    state.record_lead_failure("timeout");
    EXPECT_EQ(state.lead().failures, 2u);
    EXPECT_EQ(state.lead().last_failure, "timeout");
    state.record_lead_failure(std::string(500, 'y'));
    EXPECT_EQ(state.lead().last_failure, std::string(300, 'y'));

    state.record_lead_success(9'000);
    const auto lead = state.lead();
    EXPECT_EQ(lead.failures, 0u);
    EXPECT_EQ(lead.last_check_ms, 9'000);
    EXPECT_EQ(lead.last_failure, std::string(300, 'y')) << "a success keeps the last failure's text";
}

TEST(WatchdogSummary, ListsItsPartsInOrder) {
    SummaryFacts facts;
    EXPECT_EQ(summary_alert(facts),
              (WatchdogAlert{"Daily self-check",
                             "Auto mode is on: MetaTrader offline, no market check yet since the app started, the "
                             "lead answering, calendar up to date, open positions unknown.",
                             "trades", false, false, false, true}));
    facts = {true, "Tue 14:05", 2, true, 2, 1};
    EXPECT_EQ(summary_alert(facts).body,
              "Auto mode is on: MetaTrader connected, last market check Tue 14:05, 2 lead failure(s) in a row, "
              "calendar out of date, 2 open position(s), 1 without a stop.");
    EXPECT_EQ(count_open_positions({"BUY", "SELL", "BUY_LIMIT", "buy", "SELL"}), 3u);
}

sql::Connection kv_db(bool with_table) {
    auto db = sql::Connection::open(":memory:");
    if (!db) throw std::runtime_error("test database");
    if (with_table && !db->exec("CREATE TABLE app_kv (k TEXT PRIMARY KEY, v TEXT NOT NULL);")) {
        throw std::runtime_error("test table");
    }
    return std::move(*db);
}

class FakeEngine : public WatchdogEngine {
public:
    EngineReading reading{.ea_online = true};
    std::optional<std::vector<std::string>> types;
    int position_requests = 0;

    EngineReading status(std::int64_t) override { return reading; }
    std::optional<std::vector<std::string>> open_position_types(std::stop_token) override {
        ++position_requests;
        return types;
    }
};

// The whole tick over real settings, history store and health records.
class WatchdogTick : public ::testing::Test {
protected:
    void SetUp() override {
        // Two hours east of UTC, so the summary's hour is shown to be local.
        const char* old = std::getenv("TZ");
        old_tz_ = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("TZ", "XST-2", 1);
        ::tzset();
        auto settings = settings::lock_settings(*settings_);
        settings->ai_enabled = true;
        settings->desk.auto_execute = true;
        settings->desk.scan_enabled = true;
    }
    void TearDown() override {
        if (old_tz_) {
            ::setenv("TZ", old_tz_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

    WatchdogInputs inputs(bool with_engine = true) {
        WatchdogInputs in;
        in.state = state_;
        in.settings = settings_;
        in.history = history_;
        in.troubled_tasks = [this] { return health_.troubled(); };
        in.clock = clock_;
        if (with_engine) in.engine = engine_;
        in.send_alert = [this](const WatchdogAlert& alert) { sent_.push_back(alert); };
        return in;
    }
    void change_settings(const std::function<void(settings::Settings&)>& change) {
        auto settings = settings::lock_settings(*settings_);
        change(*settings);
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> titles;
        for (const auto& alert : sent_) titles.push_back(alert.title);
        return titles;
    }

    std::optional<std::string> old_tz_;
    std::shared_ptr<time::ManualWallClock> clock_ = std::make_shared<time::ManualWallClock>(kMonday);
    std::shared_ptr<settings::SettingsCell> settings_ = std::make_shared<settings::SettingsCell>(
        settings::default_settings(), std::string(settings::settings_lock_name));
    history::SharedHistoryStore history_ = history::make_history_store(kv_db(true));
    std::shared_ptr<WatchdogState> state_ = std::make_shared<WatchdogState>();
    std::shared_ptr<FakeEngine> engine_ = std::make_shared<FakeEngine>();
    HealthTable health_;
    std::vector<WatchdogAlert> sent_;
};

TEST_F(WatchdogTick, TellsOnceWithAlertsAndTheHealthListAndRecoversWhenAutoModeGoesOff) {
    health_.record_fault("news", {"boom", kMonday, false, true});
    state_->record_lead_failure("no credit");
    state_->record_lead_failure("no credit");
    state_->record_lead_failure("no credit");
    Watchdog watchdog(inputs());
    clock_->set_ms(utc_ms(2024, 6, 3, 5));  // 07:00 local: before the summary's hour
    watchdog.tick();
    watchdog.tick();
    EXPECT_EQ(titles(), (std::vector<std::string>{"The lead failed 3 times in a row", "A background task stopped"}));
    EXPECT_EQ(sent_[0], problem_alert(state_->current_problems()[0]));
    EXPECT_TRUE(sent_[0].urgent && sent_[0].desktop_notification && sent_[0].screen_event && sent_[0].phone_push);
    EXPECT_EQ(state_->current_problems().size(), 2u);

    sent_.clear();
    change_settings([](settings::Settings& s) { s.desk.auto_execute = false; });
    watchdog.tick();
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_EQ(sent_[0], (WatchdogAlert{"Auto mode: back to normal", "The lead is answering again.", "risk", false,
                                       false, true, true}));
    EXPECT_EQ(sent_[1].body, "Back to normal.");
    EXPECT_TRUE(state_->current_problems().empty());
}

TEST_F(WatchdogTick, SwitchedOffItClearsSilentlyAndAnnouncesAnewWhenSwitchedOn) {
    state_->record_lead_failure("no credit");
    state_->record_lead_failure("no credit");
    state_->record_lead_failure("no credit");
    clock_->set_ms(utc_ms(2024, 6, 3, 5));
    Watchdog watchdog(inputs());
    watchdog.tick();
    ASSERT_EQ(sent_.size(), 1u);
    change_settings([](settings::Settings& s) { s.prefs.watchdog = false; });
    watchdog.tick();
    EXPECT_EQ(sent_.size(), 1u) << "no recovery message when switched off";
    EXPECT_TRUE(state_->current_problems().empty());
    change_settings([](settings::Settings& s) { s.prefs.watchdog = true; });
    watchdog.tick();
    EXPECT_EQ(titles(), (std::vector<std::string>{"The lead failed 3 times in a row",
                                                  "The lead failed 3 times in a row"}));
}

TEST_F(WatchdogTick, SendsTheDailySelfCheckOnceADayFromEightLocalTime) {
    engine_->reading = {.ea_online = false, .unprotected = 1};
    change_settings([](settings::Settings& s) { s.prefs.watchdog_mt_offline_minutes = 0; });
    engine_->types = std::vector<std::string>{"BUY", "SELL_LIMIT", "SELL"};
    state_->record_market_check(utc_ms(2024, 6, 3, 4, 5));  // 06:05 local, a Monday
    Watchdog watchdog(inputs());
    clock_->set_ms(utc_ms(2024, 6, 3, 5, 59));  // 07:59 local
    watchdog.tick();
    EXPECT_TRUE(sent_.empty());

    clock_->set_ms(utc_ms(2024, 6, 3, 6));  // 08:00 local
    watchdog.tick();
    ASSERT_EQ(titles(), (std::vector<std::string>{"Daily self-check"}));
    EXPECT_EQ(sent_[0].body,
              "Auto mode is on: MetaTrader offline, last market check Mon 06:05, the lead answering, calendar up to "
              "date, 2 open position(s), 1 without a stop.");
    EXPECT_EQ(history::app_kv_get(*history_, history::kv_key::watchdog_summary_day), "2024-06-03");

    clock_->set_ms(utc_ms(2024, 6, 3, 7));
    watchdog.tick();
    Watchdog restarted(inputs());  // a restart the same day
    clock_->set_ms(utc_ms(2024, 6, 3, 8));
    restarted.tick();
    EXPECT_EQ(sent_.size(), 1u);

    clock_->set_ms(utc_ms(2024, 6, 4, 6));  // the next day, 08:00 local
    engine_->types.reset();
    restarted.tick();
    ASSERT_EQ(sent_.size(), 2u);
    EXPECT_NE(sent_[1].body.find("open positions unknown, 1 without a stop."), std::string::npos) << sent_[1].body;
}

TEST_F(WatchdogTick, ASummaryDayThatCannotBeStoredIsNotSentAgainEveryMinute) {
    history_ = history::make_history_store(kv_db(false));  // no app_kv table: reads and writes fail
    Watchdog watchdog(inputs());
    for (int minute = 0; minute < 3; ++minute) {
        clock_->set_ms(utc_ms(2024, 6, 3, 6, minute));
        watchdog.tick();
    }
    EXPECT_EQ(titles(), (std::vector<std::string>{"Daily self-check"}));
    EXPECT_EQ(engine_->position_requests, 1);
}

TEST_F(WatchdogTick, WithoutAnEngineThereIsNoSummaryAndNoEngineProblem) {
    change_settings([](settings::Settings& s) { s.prefs.watchdog_mt_offline_minutes = 1; });
    Watchdog watchdog(inputs(false));
    for (int hour = 6; hour < 20; ++hour) {
        clock_->set_ms(utc_ms(2024, 6, 3, hour));
        watchdog.tick();
    }
    EXPECT_TRUE(sent_.empty());
    EXPECT_EQ(history::app_kv_get(*history_, history::kv_key::watchdog_summary_day), std::nullopt);
}

}  // namespace
}  // namespace vostrel::tasks
