#include "agents/tasks/supervisor.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vostrel::tasks {
namespace {

using namespace std::chrono_literals;
using Clock = RestartPolicy::Clock;

TEST(RestartPolicy, DelaysGrowWhileRunsStayShortAndALongRunResetsThem) {
    struct Row {
        std::chrono::seconds run_length;   // how long the faulted run lasted
        std::chrono::seconds since_last;   // time from the previous fault to this run's start
        std::int64_t delay;
        bool give_up;
    };
    // A task that fails at once every time: 5, 10, 20, 40 s, stopped at the fifth fault.
    const std::vector<Row> at_once = {
        {0s, 0s, 5, false}, {0s, 5s, 10, false}, {0s, 10s, 20, false}, {0s, 20s, 40, false}, {0s, 40s, 0, true}};
    // Spread over hours, runs under 10 minutes keep doubling (up to 300 s); a
    // run of exactly 600 s counts as long and brings the delay back to 5 s.
    const std::vector<Row> spread = {
        {599s, 0s, 5, false},    {599s, 3600s, 10, false}, {599s, 3600s, 20, false}, {599s, 3600s, 40, false},
        {599s, 3600s, 80, false}, {599s, 3600s, 160, false}, {599s, 3600s, 300, false}, {599s, 3600s, 300, false},
        {600s, 3600s, 5, false},  {0s, 3600s, 10, false}};
    for (const auto* rows : {&at_once, &spread}) {
        RestartPolicy policy;
        Clock::time_point now{};
        for (std::size_t i = 0; i < rows->size(); ++i) {
            const Row& row = (*rows)[i];
            now += row.since_last;
            const auto start = now;
            now += row.run_length;
            const auto decision = policy.on_fault(start, now);
            EXPECT_EQ(decision.give_up, row.give_up) << "fault " << i;
            if (!row.give_up) {
                EXPECT_EQ(decision.delay.count(), row.delay) << "fault " << i;
            }
        }
    }
}

TEST(RestartPolicy, TheWindowIsAnHourInclusive) {
    RestartPolicy policy;
    const Clock::time_point t0{};
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(policy.on_fault(t0, t0).give_up);
    // The four earlier faults are exactly an hour old: they still count.
    EXPECT_TRUE(policy.on_fault(t0 + 3600s, t0 + 3600s).give_up);

    RestartPolicy later;
    for (int i = 0; i < 4; ++i) later.on_fault(t0, t0);
    const auto decision = later.on_fault(t0 + 3600s + 1ns, t0 + 3600s + 1ns);
    EXPECT_FALSE(decision.give_up);
    EXPECT_EQ(decision.faults_in_window, 1u);
}

class SupervisorTest : public ::testing::Test {
protected:
    std::vector<std::int64_t> delays() {
        std::lock_guard lock(mutex);
        return slept;
    }
    template <class Check>
    static bool eventually(Check check) {
        for (int i = 0; i < 1000 && !check(); ++i) std::this_thread::sleep_for(5ms);
        return check();
    }

    HealthTable health;
    time::ManualWallClock wall;
    time::ManualMonotonicClock monotonic;
    std::mutex mutex;
    std::vector<std::int64_t> slept;
    std::vector<GiveUpAlert> alerts;
    Supervisor supervisor{health, {wall, monotonic}, [this](std::stop_token stop, std::chrono::seconds delay) {
                              std::lock_guard lock(mutex);
                              slept.push_back(delay.count());
                              return !stop.stop_requested();
                          }};
    void SetUp() override {
        supervisor.set_alert_sink([this](const GiveUpAlert& alert) {
            std::lock_guard lock(mutex);
            alerts.push_back(alert);
        });
    }
};

TEST_F(SupervisorTest, AnAlwaysFailingTaskRestartsWithGrowingDelaysAndIsGivenUpAtTheFifthFault) {
    const std::string long_reason(500, 'x');
    std::atomic<int> runs = 0;
    supervisor.spawn("news feeds", [&] {
        return [&](std::stop_token) {
            ++runs;
            throw std::runtime_error(long_reason);
        };
    });
    ASSERT_TRUE(eventually([&] { return health.find("news feeds").value_or(TaskHealth{}).stopped; }));
    EXPECT_EQ(runs.load(), 5);
    EXPECT_EQ(delays(), (std::vector<std::int64_t>{5, 10, 20, 40}));
    const auto record = *health.find("news feeds");
    EXPECT_EQ(record.restarts, 4u);
    EXPECT_EQ(record.last_error->size(), kLastErrorChars);
    ASSERT_TRUE(eventually([&] {
        std::lock_guard lock(mutex);
        return alerts.size() == 1;
    }));
    std::lock_guard lock(mutex);
    EXPECT_EQ(alerts[0].title, "A background task stopped: news feeds");
    EXPECT_NE(alerts[0].body.find("It failed 5 times within an hour and is no longer restarted (" +
                                  std::string(160, 'x') + ")."),
              std::string::npos);
}

TEST_F(SupervisorTest, FinishedAndCancelledTasksAreNotTroubled) {
    std::atomic<bool> finished = false;
    supervisor.spawn("one-shot", [&] { return [&](std::stop_token) { finished = true; }; });
    supervisor.spawn("forever", [] {
        return [](std::stop_token stop) {
            while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
        };
    });
    ASSERT_TRUE(eventually([&] { return finished.load(); }));
    supervisor.stop_all(5s);
    EXPECT_TRUE(supervisor.troubled_tasks().empty());
    EXPECT_TRUE(health.find("forever").has_value()) << "every started task has a record";
}

TEST_F(SupervisorTest, AFaultThenAReturnFinishesTheTaskAndKeepsTheFault) {
    std::atomic<int> runs = 0;
    supervisor.spawn("calendar", [&] {
        return [&](std::stop_token) {
            if (++runs == 1) throw 42;  // no message
        };
    });
    ASSERT_TRUE(eventually([&] { return runs.load() == 2; }));
    supervisor.stop_all(5s);
    const auto troubled = supervisor.troubled_tasks();
    ASSERT_EQ(troubled.size(), 1u);
    EXPECT_EQ(troubled[0].restarts, 1u);
    EXPECT_FALSE(troubled[0].stopped);
    EXPECT_EQ(troubled[0].last_error, "a panic without a message");
    EXPECT_EQ(delays(), (std::vector<std::int64_t>{5}));
}

TEST_F(SupervisorTest, GuardedSingleRunsCountFaultsWithoutStopping) {
    wall.set_ms(1'700'000'000'000);
    const std::function<int()> failing = []() -> int { throw std::runtime_error("model answer unreadable"); };
    for (int i = 0; i < 2; ++i) {
        const auto result = supervisor.run_guarded_once<int>("The lead's turn", failing);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, "model answer unreadable");
    }
    EXPECT_EQ(*supervisor.run_guarded_once<int>("The lead's turn", [] { return 7; }), 7);
    const auto troubled = supervisor.troubled_tasks();
    ASSERT_EQ(troubled.size(), 1u);
    EXPECT_EQ(troubled[0].restarts, 2u);
    EXPECT_FALSE(troubled[0].stopped);
    EXPECT_EQ(troubled[0].last_failure_ms, 1'700'000'000'000);
}

TEST_F(SupervisorTest, StopIsBoundedEvenForATaskThatIgnoresIt) {
    auto release = std::make_shared<std::atomic<bool>>(false);
    supervisor.spawn("stubborn", [release] {
        return [release](std::stop_token) {
            while (!*release) std::this_thread::sleep_for(1ms);
        };
    });
    const auto started = std::chrono::steady_clock::now();
    supervisor.stop_all(50ms);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    *release = true;  // let the thread left behind end
}

}  // namespace
}  // namespace vostrel::tasks
