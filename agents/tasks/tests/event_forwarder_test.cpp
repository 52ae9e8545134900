// The event forwarder: lost events are counted, a failing handler loses only
// the event it failed on, and the closed channel finishes the task.

#include "agents/tasks/event_forwarder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/log.hpp"
#include "core/tests/log_capture.hpp"

namespace vostrel::tasks {
namespace {

using namespace std::chrono_literals;

class EventForwarder : public ::testing::Test {
protected:
    std::vector<int> seen() {
        std::lock_guard lock(mutex_);
        return handled_;
    }
    // A handler that records every event and fails on the ones listed.
    EventHandler<int> recorder(std::vector<int> failing = {}) {
        return [this, failing](const int& event) {
            for (const int bad : failing) {
                if (event == bad) throw std::runtime_error("cannot show event " + std::to_string(event));
            }
            std::lock_guard lock(mutex_);
            handled_.push_back(event);
        };
    }

    testing::ScopedLogCapture capture_;
    std::mutex mutex_;
    std::vector<int> handled_;
};

TEST_F(EventForwarder, CountsTheEventsLostByFallingBehindAndGoesOnWithTheOldestHeld) {
    std::optional<Broadcast<int>> engine(std::in_place, 4);
    auto work = event_forwarder_work("Engine events to the screen", engine->subscribe(), recorder());
    for (int event = 1; event <= 10; ++event) engine->send(event);
    engine.reset();  // closed: the run ends after the held events

    work()(std::stop_token{});
    EXPECT_EQ(seen(), (std::vector<int>{7, 8, 9, 10}));
    EXPECT_EQ(capture_->messages(),
              (std::vector<std::string>{"background task Engine events to the screen fell behind and lost 6 events"}));
}

TEST_F(EventForwarder, AFailedRunLosesOnlyItsEventAndTheNextRunKeepsTheSubscription) {
    std::optional<Broadcast<int>> engine(std::in_place);
    auto work = event_forwarder_work("Companion (engine events)", engine->subscribe(), recorder({2}));
    for (int event = 1; event <= 5; ++event) engine->send(event);
    engine.reset();

    EXPECT_THROW(work()(std::stop_token{}), std::runtime_error);
    EXPECT_EQ(seen(), (std::vector<int>{1}));
    work()(std::stop_token{});
    EXPECT_EQ(seen(), (std::vector<int>{1, 3, 4, 5}));
}

TEST_F(EventForwarder, UnderTheSupervisorAFaultRestartsItAndTheClosedChannelFinishesIt) {
    HealthTable health;
    time::ManualWallClock wall;
    time::ManualMonotonicClock monotonic;
    Supervisor supervisor(health, {wall, monotonic}, [](std::stop_token stop, std::chrono::seconds) {
        return !stop.stop_requested();
    });
    std::optional<Broadcast<int>> engine(std::in_place);
    auto subscription = engine->subscribe();
    for (int event = 1; event <= 3; ++event) engine->send(event);
    engine.reset();

    spawn_event_forwarder<int>(supervisor, "Urgent alerts (engine events)", subscription, recorder({1}));
    const auto finished = [&] {
        for (const auto& message : capture_->messages()) {
            if (message == "background task Urgent alerts (engine events) finished") return true;
        }
        return false;
    };
    for (int i = 0; i < 1000 && !finished(); ++i) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(finished());
    EXPECT_EQ(seen(), (std::vector<int>{2, 3}));
    const auto record = health.find("Urgent alerts (engine events)");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->restarts, 1u);
    EXPECT_FALSE(record->stopped);
    EXPECT_EQ(record->last_error, "cannot show event 1");
}

TEST_F(EventForwarder, AStopEndsAWaitingRun) {
    Broadcast<int> engine;
    auto work = event_forwarder_work("Engine events to the screen", engine.subscribe(), recorder());
    std::stop_source quitting;
    std::jthread run([&] { work()(quitting.get_token()); });
    quitting.request_stop();
    run.join();
    EXPECT_TRUE(seen().empty());
    EXPECT_TRUE(capture_->messages().empty()) << "nothing was lost";
}

}  // namespace
}  // namespace vostrel::tasks
