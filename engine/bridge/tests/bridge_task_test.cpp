// The "MetaTrader bridge" task: binding, the error and port cells, retry
// delays, one alert per failure streak. Waits are recorded, never slept.

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "engine/bridge/bridge_task.hpp"
#include "engine/bridge/tests/bridge_fakes.hpp"
#include "engine/bridge/tests/bridge_test_client.hpp"

namespace vostrel::bridge {
namespace {

using std::chrono::seconds;

constexpr std::string_view kKey = "00112233445566778899aabbccddeeff";
constexpr std::string_view kRetryNote = " The app tries again by itself every few minutes.";
constexpr std::string_view kAlertTail =
    " The app keeps trying by itself; until then nothing reaches MetaTrader, and stops already at the broker still "
    "work.";

std::string in_use_text(std::uint16_t port) {
    return "Bridge server failed on port " + std::to_string(port) + ": " +
           std::make_error_code(std::errc::address_in_use).message() +
           ". Another program is using this port (often a web server such as Apache or nginx). Stop it, or "
           "stop the web server site bound to this port, then restart the app.";
}

// Runs the task on its own thread with recorded waits. Each wait may run a
// step of the test first, on the task's thread.
class BridgeTaskTest : public ::testing::Test {
protected:
    using Step = std::function<bool(std::stop_token)>;  // false ends the wait as a stop would

    BridgeTaskInputs inputs(std::uint16_t port) {
        return BridgeTaskInputs{
            .port = port,
            .api_key = std::string(kKey),
            .engine = engine_,
            .error_text = error_text_,
            .listen_port = listen_port_,
            .send_alert = [this](const BridgeAlert& alert) {
                std::lock_guard lock(mutex_);
                alerts_.push_back(alert);
            },
            .wait_until_ready = [](std::stop_token) { return true; },
            .shared = std::make_shared<BridgeShared>(std::make_shared<time::SystemWallClock>()),
        };
    }

    // Each retry wait runs the next step; with none left it ends the task.
    BridgeTaskParts parts() {
        BridgeTaskParts parts;
        parts.sleep = [this](std::stop_token stop, seconds delay) {
            Step step;
            {
                std::lock_guard lock(mutex_);
                delays_.push_back(delay);
                if (next_step_ < steps_.size()) step = steps_[next_step_++];
            }
            return step ? step(stop) : false;
        };
        return parts;
    }

    void run(BridgeTaskInputs in, BridgeTaskParts p) {
        task_ = std::jthread([in = std::move(in), p = std::move(p)](std::stop_token stop) { bridge_server(stop, in, p); });
    }

    // Waits for a condition the task's thread brings about.
    template <class Condition>
    bool eventually(Condition condition) {
        for (int i = 0; i < 2000; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::optional<std::string> error_text() { return *error_text_->lock(); }

    testing::ScopedLogCapture logs_;
    std::shared_ptr<testing::FakeEngine> engine_ = std::make_shared<testing::FakeEngine>();
    std::shared_ptr<ErrorTextCell> error_text_ = std::make_shared<ErrorTextCell>();
    std::shared_ptr<ListenPortCell> listen_port_ = std::make_shared<ListenPortCell>(0);
    std::mutex mutex_;
    std::vector<BridgeAlert> alerts_;
    std::vector<seconds> delays_;
    std::vector<Step> steps_;
    std::size_t next_step_ = 0;
    std::jthread task_;
};

TEST(BridgeRetryDelay, DoublesFromFiveSecondsUpToFiveMinutes) {
    const std::vector<std::pair<std::uint32_t, int>> rows = {
        {1, 5}, {2, 10}, {3, 20}, {4, 40}, {5, 80}, {6, 160}, {7, 300}, {8, 300}, {100, 300}, {UINT32_MAX, 300}};
    for (const auto& [failures, delay] : rows) EXPECT_EQ(retry_delay(failures), seconds(delay)) << failures;
}

TEST(BridgeFailureText, NamesThePortTheCauseAndAHint) {
    EXPECT_EQ(bind_failure_text(80, std::make_error_code(std::errc::address_in_use)), in_use_text(80));

    const std::string denied = bind_failure_text(80, std::make_error_code(std::errc::permission_denied));
    EXPECT_TRUE(denied.starts_with("Bridge server failed on port 80: Permission denied. This computer does not let "
                                   "the app open the port."))
        << denied;
    EXPECT_NE(denied.find("setcap cap_net_bind_service=+ep /"), std::string::npos) << denied;
    EXPECT_NE(denied.find("net.ipv4.ip_unprivileged_port_start=80"), std::string::npos) << denied;

    EXPECT_EQ(bind_failure_text(81, std::make_error_code(std::errc::network_unreachable)),
              "Bridge server failed on port 81: " + std::make_error_code(std::errc::network_unreachable).message() + ".");
    EXPECT_EQ(serve_failure_text(81, {}), "The bridge server stopped.");
    EXPECT_EQ(serve_failure_text(81, std::make_error_code(std::errc::too_many_files_open)),
              "Bridge server failed on port 81: Too many open files.");
}

TEST_F(BridgeTaskTest, APortInUseIsRetriedWithGrowingDelaysAndAlertedOnceUntilItIsFree) {
    auto bound = bind_bridge_listener(0);
    ASSERT_TRUE(bound);
    const std::uint16_t port = bound->port();
    std::optional<BridgeListener> holder(std::move(*bound));

    // Seven waits with the port still taken; the eighth frees it.
    for (int i = 0; i < 7; ++i) {
        steps_.push_back([this, port](std::stop_token) {
            EXPECT_EQ(listen_port_->load(), 0);
            EXPECT_EQ(error_text(), in_use_text(port) + std::string(kRetryNote));
            return true;
        });
    }
    steps_.push_back([&holder](std::stop_token) {
        holder.reset();
        return true;
    });
    run(inputs(port), parts());

    ASSERT_TRUE(eventually([&] { return listen_port_->load() == port; }));
    EXPECT_EQ(testing::call(port, "GET", "/health").body, "ok");
    EXPECT_EQ(error_text(), std::nullopt);
    task_.request_stop();
    task_.join();

    EXPECT_EQ(listen_port_->load(), 0);
    EXPECT_EQ(delays_, (std::vector<seconds>{seconds(5), seconds(10), seconds(20), seconds(40), seconds(80),
                                             seconds(160), seconds(300), seconds(300)}));
    EXPECT_EQ(alerts_, (std::vector<BridgeAlert>{
                           {"MetaTrader can't connect to the app", in_use_text(port) + std::string(kAlertTail)}}));

    const auto records = logs_.capture->snapshot();
    std::size_t errors = 0;
    bool listening_again = false;
    for (const auto& record : records) {
        if (record.target != "vostrel_desktop_lib") continue;
        if (record.level == log::Level::error) {
            if (errors == 0) {
                EXPECT_EQ(record.message, "bridge server failed: " + in_use_text(port) + " Trying again in 5 s.");
            }
            ++errors;
        }
        if (record.level == log::Level::info) {
            EXPECT_EQ(record.message, "bridge server: port " + std::to_string(port) + " is listening again");
            listening_again = true;
        }
    }
    EXPECT_EQ(errors, 8u);
    EXPECT_TRUE(listening_again);
}

TEST_F(BridgeTaskTest, AFirstBindThatSucceedsLogsNothingAndLeavesNoError) {
    run(inputs(0), parts());
    ASSERT_TRUE(eventually([&] { return listen_port_->load() != 0; }));
    task_.request_stop();
    task_.join();
    EXPECT_EQ(error_text(), std::nullopt);
    EXPECT_TRUE(alerts_.empty());
    EXPECT_EQ(logs_.capture->count(log::Level::info, "vostrel_desktop_lib"), 0u);
    EXPECT_EQ(logs_.capture->count(log::Level::error, "vostrel_desktop_lib"), 0u);
}

TEST_F(BridgeTaskTest, AnEndedServerClearsThePortThenStartsANewStreak) {
    std::vector<std::uint16_t> ports_when_reported;
    std::vector<std::uint16_t> bound_ports;
    int serves = 0;
    BridgeTaskParts p = parts();
    p.bind = [&](std::uint16_t) {
        auto listener = bind_bridge_listener(0);
        if (listener) bound_ports.push_back(listener->port());
        return listener;
    };
    p.serve = [&](std::stop_token, BridgeListener, std::shared_ptr<EngineLink>, std::string,
                  std::shared_ptr<BridgeShared>) -> std::error_code {
        ++serves;
        if (serves == 2) return {};  // a plain end
        return std::make_error_code(std::errc::too_many_files_open);
    };
    BridgeTaskInputs in = inputs(47821);
    in.send_alert = [&](const BridgeAlert& alert) {
        ports_when_reported.push_back(listen_port_->load());
        alerts_.push_back(alert);
    };
    steps_ = {[](std::stop_token) { return true; }, [](std::stop_token) { return true; }};
    run(std::move(in), std::move(p));
    task_.join();  // the third wait ends the task

    // Each failure follows a successful bind, so each starts a streak: 5 s and an alert.
    EXPECT_EQ(delays_, (std::vector<seconds>{seconds(5), seconds(5), seconds(5)}));
    ASSERT_EQ(bound_ports.size(), 3u);
    const auto failed_on = [](std::uint16_t port) {
        return "Bridge server failed on port " + std::to_string(port) + ": Too many open files.";
    };
    EXPECT_EQ(alerts_, (std::vector<BridgeAlert>{
                           {"MetaTrader can't connect to the app", failed_on(bound_ports[0]) + std::string(kAlertTail)},
                           {"MetaTrader can't connect to the app", "The bridge server stopped." + std::string(kAlertTail)},
                           {"MetaTrader can't connect to the app", failed_on(bound_ports[2]) + std::string(kAlertTail)},
                       }));
    EXPECT_EQ(ports_when_reported, (std::vector<std::uint16_t>{0, 0, 0}));
    EXPECT_EQ(error_text(), failed_on(bound_ports[2]) + std::string(kRetryNote));
}

TEST_F(BridgeTaskTest, NothingIsBoundBeforeTheApplicationIsReady) {
    bool bound = false;
    BridgeTaskParts p = parts();
    p.bind = [&](std::uint16_t port) {
        bound = true;
        return bind_bridge_listener(port);
    };
    BridgeTaskInputs in = inputs(0);
    in.wait_until_ready = [](std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        cv.wait(lock, stop, [] { return false; });
        return false;
    };
    run(std::move(in), std::move(p));
    task_.request_stop();
    task_.join();
    EXPECT_FALSE(bound);
}

TEST_F(BridgeTaskTest, AKeyShorterThanTheGeneratedFormLetsNobodyIn) {
    std::optional<std::string> served_key;
    BridgeTaskParts p = parts();
    p.serve = [&](std::stop_token, BridgeListener, std::shared_ptr<EngineLink>, std::string key,
                  std::shared_ptr<BridgeShared>) -> std::error_code {
        served_key = key;
        return {};
    };
    BridgeTaskInputs in = inputs(0);
    in.api_key = "short-key";
    run(std::move(in), std::move(p));
    task_.join();
    EXPECT_EQ(served_key, "");
    EXPECT_EQ(logs_.capture->count(log::Level::error, "bridge"), 1u);
}

}  // namespace
}  // namespace vostrel::bridge
